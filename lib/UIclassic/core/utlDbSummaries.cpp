/*
 * Computes and formats the controller's footer totals. CalculateSummaries resets every summary,
 * passes each non-null value of its field over all rows to Accumulate, then calls Finish, which
 * turns the running state into a count or an average. Value runs the controller's pending update
 * before returning the stored total, and Text formats that total through DisplayText with the
 * custom format or a default chosen by number, currency or date class. Sums use a variant addition
 * that keeps dates, money and integers in their own type.
 */
#include "lib/UIclassic/core/utlDbSummaries.h"

#include "lib/UIclassic/core/utlDbDataController.h"
#include "lib/UIclassic/core/utlVariant.h"
#include "platform/win/FormatFloat.h"
#include "platform/win/LocaleInfo.h"
#include "platform/win/SysUtils.h"

#include <array>
#include <cmath>
#include <limits>

namespace yb {

// ---- TtlSummary

namespace {

// Bool counts as an integer, so true adds 1 to an integer sum.
bool isIntegerVariant(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Char:
        case QMetaType::Bool:
            return true;
        default:
            return false;
    }
}

bool isCurrencyVariant(const QVariant& v) {
    return v.typeId() == qMetaTypeId<TCurrency>();
}

// The class library's variant addition for the totals: texts join, a date stays a date,
// money stays money, integers stay integers while they fit (past 64 bits the sum goes on
// in floating point rather than wrap); a text that is no number raises the cast error.
QVariant addVariants(const QVariant& a, const QVariant& b) {
    if (VarIsStr(a) && VarIsStr(b)) return VarToStr(a) + VarToStr(b);
    if (isIntegerVariant(a) && isIntegerVariant(b)) {
        qint64 sum = 0;
        // A sum past 64 bits is redone in floating point: INT64_MAX plus 1 gives a double instead
        // of wrapping.
        if (__builtin_add_overflow(VarToInt64(a), VarToInt64(b), &sum)) {
            return VarToFloat(a) + VarToFloat(b);
        }
        // A sum that fits an int is narrowed back, so two ints stay an int until the total leaves
        // the int range.
        if (sum >= std::numeric_limits<int>::min() && sum <= std::numeric_limits<int>::max()) {
            return static_cast<int>(sum);
        }
        return sum;
    }
    const double sum = VarToFloat(a) + VarToFloat(b);
    // A date on either side makes the float sum a date; money is tested after that, so a date plus
    // money is a date.
    if (VarIsDate(a) || VarIsDate(b)) return QVariant::fromValue(TDateTime(sum));
    if (isCurrencyVariant(a) || isCurrencyVariant(b)) {
        return QVariant::fromValue(DoubleToCurr(sum));
    }
    return sum;
}

QVariant divideVariant(const QVariant& sum, int count) {
    // Finish calls this only with a count above 0.
    const double value = VarToFloat(sum) / count;
    if (VarIsDate(sum)) return QVariant::fromValue(TDateTime(value));
    if (isCurrencyVariant(sum)) return QVariant::fromValue(DoubleToCurr(value));
    return value;
}

// The money picture of the format settings: ",0.00" with the symbol placed as they say,
// the symbol's "," and "." quoted so that they print as they stand.
QString currencyPicture() {
    const TCurrencySettings settings = CurrencySettings();
    // With 2 currency decimals the picture starts as ",0.00".
    QString c = QStringLiteral(",0.");
    for (int i = 0; i < settings.CurrencyDecimals; ++i)
        c += QLatin1Char('0');
    QString symbol;
    for (const QChar ch : settings.CurrencyString) {
        if (ch == QLatin1Char(',') || ch == QLatin1Char('.')) {
            symbol += QLatin1Char('\'') + ch + QLatin1Char('\'');
        } else {
            symbol += ch;
        }
    }
    if (symbol.isEmpty()) return c;
    // Format 1 puts the symbol after the number, 2 before it with a space, 3 after it with a
    // space, and any other value before it with no space.
    switch (settings.CurrencyFormat) {
        case 1:
            return c + symbol;
        case 2:
            return symbol + QLatin1Char(' ') + c;
        case 3:
            return c + QLatin1Char(' ') + symbol;
        default:
            return symbol + c;
    }
}

}  // namespace

int TtlSummary::FormatClass(const QVariant& value) const {
    // With a field, the field's currency flag decides; without one, the value's own type does.
    if (field_ != nullptr ? field_->IsCurrency() : IsCurrency(value)) return 1;
    return VarIsDate(value) ? 2 : 0;
}

bool TtlSummary::IsCurrency(const QVariant& value) const {
    return isCurrencyVariant(value);
}

void TtlSummary::DefaultFormat(int formatClass, int kind, QString& format) const {
    static const std::array<const char*, 5> numberFormats = {
        "0.00;-0.00", "MIN=0.00;MIN=-0.00", "MAX=0.00;MAX=-0.00", "0", "AVG=0.00;AVG=-0.00"};
    static const std::array<const char*, 5> currencyPatterns = {
        "%s;-%s", "MIN=%s;MIN=-%s", "MAX=%s;MAX=-%s", "0", "AVG=%s;AVG=-%s"};
    static const std::array<const char*, 5> datePrefixes = {"", "MIN=", "MAX=", "0", "AVG="};
    // Other kinds leave the format as it was given.
    if (kind < 1 || kind > 5) return;
    const auto at = static_cast<std::size_t>(kind - 1);
    switch (formatClass) {
        case 1: {
            const QString c = currencyPicture();
            // Both %s take the same picture, so "%s;-%s" becomes the picture, then ";-" and the
            // picture again.
            format = Format(QString::fromLatin1(currencyPatterns.at(at)), {c, c});
            break;
        }
        case 2:
            // Dates get only the prefix here; DisplayText appends the date text after it.
            format = QString::fromLatin1(datePrefixes.at(at));
            break;
        default:
            format = QString::fromLatin1(numberFormats.at(at));
            break;
    }
}

void TtlSummary::DisplayText(const QVariant& value, QString& text) {
    // An empty text for a null value still goes through OnGetText.
    if (VarIsNullOrEmpty(value)) {
        text.clear();
    } else if (kind_ == 0) {
        text = VarToStr(value);
    } else {
        QString format = format_;
        if (format.isEmpty()) DefaultFormat(FormatClass(value), kind_, format);
        // A count of dates is a number, so kind 4 goes to FormatFloat.
        if (VarIsDate(value) && kind_ != 4) {
            const TDateTime d = VarToDateTime(value);
            double whole = 0;
            const double fraction = std::modf(d.Value, &whole);
            QString date;
            // A whole day shows the date alone, a value below one day the time alone, and anything
            // else both.
            if (fraction == 0) {
                date = DateToStr(d);
            } else if (whole == 0) {
                date = TimeToStr(d);
            } else {
                date = DateTimeToStr(d);
            }
            text = format + date;
        } else {
            text = FormatFloat(format, VarToFloat(value));
        }
    }
    if (OnGetText) OnGetText(*this, value, text);
}

QVariant TtlSummary::Value() {
    info_->ApplyPending();
    return value_;
}

void TtlSummary::Reset() {
    // Minimum and maximum start Null so that the first value is taken as it is; the other kinds
    // start at integer 0.
    value_ = (kind_ == 2 || kind_ == 3) ? VarNull() : QVariant(0);
    count_ = 0;
}

void TtlSummary::Accumulate(const QVariant& value) {
    try {
        switch (kind_) {
            case 2:
            case 3: {
                // Extremes are shown as numbers or dates: a text counts as the number it
                // holds, and one that holds none is skipped as the sum skips it.
                const QVariant extreme = VarIsStr(value) ? QVariant(VarToFloat(value)) : value;
                if (count_ == 0) {
                    value_ = extreme;
                } else {
                    const int order = CompareVariants(extreme, value_);
                    if (kind_ == 2 ? order < 0 : order > 0) value_ = extreme;
                }
                break;
            }
            case 4:
                break;
            default:
                // Kinds 0, 1 and 5 add the value.
                value_ = addVariants(value_, value);
                break;
        }
        // The count grows only when the value was taken without an exception, so an average
        // divides by the values actually added.
        ++count_;
    } catch (const Exception&) {  // NOLINT(bugprone-empty-catch): a value that can't be added
    }                             // leaves the total as it was
}

void TtlSummary::Finish() {
    if (kind_ == 4) {
        value_ = count_;
    } else if (kind_ == 5) {
        // An average over no values is Null rather than a division by zero.
        value_ = count_ == 0 ? VarNull() : divideVariant(value_, count_);
    }
}

// ---- the controller's summaries

void TtlCustomDbDataController::CalculateSummaries() {
    auto& summaries = info_->summaries_;
    for (const auto& summary : summaries)
        summary->Reset();
    // Rows form the outer loop, so all totals build up in a single pass over the rows; a summary
    // without a field stays at its reset value and is finished from that.
    for (const int record : info_->rows_) {
        for (const auto& summary : summaries) {
            TtlDbField* field = summary->Field();
            if (field == nullptr) continue;
            const QVariant value = GetValue(record, *field);
            if (!VarIsNullOrEmpty(value)) summary->Accumulate(value);
        }
    }
    for (const auto& summary : summaries)
        summary->Finish();
}

}  // namespace yb
