/*
 * Builds and evaluates record filters as a tree: a TtlFilterCriteria owns a root
 * TtlFilterCriteriaItemList, whose children are conditions (TtlFilterCriteriaItem) or nested
 * groups. Each condition owns an operator object that CreateFilterOperator picks from the operator
 * kind and the operand. The operator tests record values, renders SQL-like filter text, and
 * renders a display caption. Edits call Changed, which climbs the parents to the criteria; the
 * criteria batches reports between BeginUpdate and EndUpdate, refreshes date ranges, then fires
 * OnChanged. TtlFilterValueList keeps an ordered list of fixed, special and sorted distinct value
 * entries and maps a condition back to one of them. The tree also round-trips through a compact
 * binary image and a named-property stream form.
 */
#include "lib/UIclassic/core/utlFilter.h"

#include "lib/UIclassic/core/utlDbConsts.h"
#include "lib/UIclassic/core/utlFilterConst.h"
#include "lib/UIclassic/core/utlVariant.h"
#include "platform/win/AnsiCompare.h"
#include "platform/win/Clock.h"
#include "platform/win/GbkCodec.h"
#include "platform/win/SysUtils.h"
#include "platform/win/Variants.h"

#include <algorithm>

namespace yb {

namespace {

// Every caption, description and connector word goes through FilterResourceString, so the
// displayed wording comes from the filter resources and not from literals here.
QString res(const QString& text) {
    return FilterResourceString(text);
}

// A scalar acts as a one-element array: index 0 gives the value itself and any other index gives
// NULL. An index past the end of an array also gives NULL, e.g. elementOf([1], 1) is NULL.
QVariant elementOf(const QVariant& array, qsizetype index) {
    if (!VarIsArray(array)) return index == 0 ? array : VarNull();
    const QVariantList list = array.toList();
    return index < list.size() ? list[index] : VarNull();
}

// Wraps a scalar in a one-element list, so callers can loop the same way over single values and
// arrays.
QVariantList elementsOf(const QVariant& value) {
    return VarIsArray(value) ? value.toList() : QVariantList{value};
}

// Wraps already-built text in NOT ( ... ). The negated operators use it around their positive
// expanded form.
QString notText(const QString& text) {
    return QStringLiteral("NOT (") + text + u')';
}

// Normalises a month outside 1..12 by carrying whole years. For example, month 13 becomes January
// of year + 1, and month 0 becomes December of year - 1.
TDateTime firstOfMonth(int year, int month) {
    while (month > 12) {
        month -= 12;
        ++year;
    }
    while (month < 1) {
        month += 12;
        --year;
    }
    return EncodeDate(year, month, 1);
}

// Every malformed binary image or over-long block ends here with an EReadError carrying
// SReadError.
[[noreturn]] void imageError() {
    throw EReadError(SReadError);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Operators

TtlFilterCriteria& TtlFilterOperator::Criteria() const {
    // The item's criteria is dereferenced without a check, so an operator may only be used while
    // its item is attached to a criteria.
    return *item_->Criteria();
}

// The base has no expanded form. GetConditionText asks for this text only when UseExpandedText is
// true, and the operators that can return true override it.
QString TtlFilterOperator::GetExpandedFilterText(const QVariant& /*value*/) const {
    return {};
}

QString TtlFilterOperator::ElementText(const QVariant& value) const {
    QString text;
    // A true result from the GetCustomValueText hook skips all built-in formatting below, but the
    // FormatFilterTextValue pass at the end still runs on the custom text.
    if (!GetCustomValueText(value, text)) {
        const TtlFilterCriteria& criteria = Criteria();
        if (VarIsNull(value)) {
            text = QStringLiteral("NULL");
        } else if (VarIsDate(value)) {
            // Dates are quoted using the criteria's GetDateText, so a non-empty dateTimeFormat_
            // decides the literal's shape.
            text = u'\'' + criteria.GetDateText(value) + u'\'';
        } else if (VarIsStr(value)) {
            text = QuotedStr(VarToStr(value));
        } else if (VarType(value) == varBoolean) {
            text = criteria.GetBooleanText(value);
        } else {
            text = VarToStr(value);
        }
    }
    // Last pass for every element, whether built-in or custom. The base criteria leaves the text
    // unchanged.
    Criteria().FormatFilterTextValue(Item(), value, text);
    return text;
}

// The default value text is one formatted element. BETWEEN and IN override this to handle array
// operands.
QString TtlFilterOperator::GetValueText(const QVariant& value) const {
    return ElementText(value);
}

// The base leaves the stored display text as it is. Subclasses reshape or clear it for
// GetDisplayValue.
void TtlFilterOperator::AdjustDisplayValueText(QString& /*text*/) const {}

// The base supplies no custom text, so ElementText always formats by variant type.
bool TtlFilterOperator::GetCustomValueText(const QVariant& /*value*/, QString& /*text*/) const {
    return false;
}

// ---- comparisons

QString TtlFilterEqualOperator::GetExpandedFilterText(const QVariant& value) const {
    // One field name per element: "A;B" = [1, 2] reads A = 1 AND B = 2.
    const QStringList names = Item().GetFieldName().split(u';');
    // A scalar value becomes a single element, giving one "(name = value)" term with no AND.
    const QVariantList elements = elementsOf(value);
    QString text;
    for (qsizetype k = 0; k < elements.size(); ++k) {
        // More elements than names fails through ListIndexError, e.g. names "A" with value [1, 2]
        // fails at k = 1. Names beyond the last element are ignored.
        if (k >= names.size()) ListIndexError(k);
        if (k > 0) text += QStringLiteral(" AND ");
        // Each name is trimmed, so "A; B" gives the same text as "A;B".
        text += u'(' + names[k].trimmed() + QStringLiteral(" = ") + ElementText(elements[k]) + u')';
    }
    return text;
}

bool TtlFilterEqualOperator::Test(const QVariant& value, const QVariant& operand) const {
    // Equality goes through CompareVariants ordering. An EVariantTypeCastError raised for
    // incomparable values reaches IsMatched, which decides whether to swallow it.
    return CompareVariants(value, operand) == 0;
}

QString TtlFilterEqualOperator::Description() const {
    return res(SFilterOperatorEqual);
}

QString TtlFilterEqualOperator::Symbol() const {
    return QStringLiteral("=");
}

bool TtlFilterEqualOperator::UseExpandedText() const {
    // Expanded text is used only for array values, i.e. the multi-field form. A scalar goes
    // through the usual "field = value" path.
    return VarIsArray(Item().Value());
}

QString TtlFilterNotEqualOperator::GetExpandedFilterText(const QVariant& value) const {
    // Negates the whole AND chain, e.g. NOT ((A = 1) AND (B = 2)), not each term.
    return notText(TtlFilterEqualOperator::GetExpandedFilterText(value));
}

bool TtlFilterNotEqualOperator::Test(const QVariant& value, const QVariant& operand) const {
    return !TtlFilterEqualOperator::Test(value, operand);
}

QString TtlFilterNotEqualOperator::Description() const {
    return res(SFilterOperatorNotEqual);
}

QString TtlFilterNotEqualOperator::Symbol() const {
    return QStringLiteral("<>");
}

bool TtlFilterLessOperator::Test(const QVariant& value, const QVariant& operand) const {
    return CompareVariants(value, operand) < 0;
}

QString TtlFilterLessOperator::Description() const {
    return res(SFilterOperatorLess);
}

QString TtlFilterLessOperator::Symbol() const {
    return QStringLiteral("<");
}

bool TtlFilterLessEqualOperator::Test(const QVariant& value, const QVariant& operand) const {
    return CompareVariants(value, operand) <= 0;
}

QString TtlFilterLessEqualOperator::Description() const {
    return res(SFilterOperatorLessEqual);
}

QString TtlFilterLessEqualOperator::Symbol() const {
    return QStringLiteral("<=");
}

bool TtlFilterGreaterOperator::Test(const QVariant& value, const QVariant& operand) const {
    return CompareVariants(value, operand) > 0;
}

QString TtlFilterGreaterOperator::Description() const {
    return res(SFilterOperatorGreater);
}

QString TtlFilterGreaterOperator::Symbol() const {
    return QStringLiteral(">");
}

bool TtlFilterGreaterEqualOperator::Test(const QVariant& value, const QVariant& operand) const {
    return CompareVariants(value, operand) >= 0;
}

QString TtlFilterGreaterEqualOperator::Description() const {
    return res(SFilterOperatorGreaterEqual);
}

QString TtlFilterGreaterEqualOperator::Symbol() const {
    return QStringLiteral(">=");
}

// ---- LIKE

int TtlFilterLikeOperator::PatternKind() const {
    // Works on a copy, since StripLikeWildcards edits its argument. Its return value picks the
    // pattern kind that Description maps to begins-with (1), ends-with (2) or contains (3).
    QString pattern = VarToStr(Item().Value());
    return StripLikeWildcards(pattern, Criteria().PercentWildcard());
}

// Wildcards are stripped from the caption only when operator descriptions are shown, because the
// description then names the kind of pattern. Otherwise the raw pattern stays visible after LIKE.
void TtlFilterLikeOperator::AdjustDisplayValueText(QString& text) const {
    if (Criteria().Options().testFlag(fcoShowOperatorDescription))
        StripLikeWildcards(text, Criteria().PercentWildcard());
}

bool TtlFilterLikeOperator::Test(const QVariant& value, const QVariant& operand) const {
    const TtlFilterCriteria& criteria = Criteria();
    // The criteria's own wildcard characters are used, so a changed percent or underscore wildcard
    // also applies to in-memory matching and not only to filter text.
    return MatchesLike(VarToStr(value), VarToStr(operand), criteria.PercentWildcard(),
                       criteria.UnderscoreWildcard());
}

QString TtlFilterLikeOperator::Description() const {
    // Any kind other than 1, 2 or 3 falls back to the generic LIKE description.
    switch (PatternKind()) {
        case 1:
            return res(SFilterOperatorBeginsWith);
        case 2:
            return res(SFilterOperatorEndsWith);
        case 3:
            return res(SFilterOperatorContains);
        default:
            return res(SFilterOperatorLike);
    }
}

QString TtlFilterLikeOperator::Symbol() const {
    return QStringLiteral("LIKE");
}

bool TtlFilterNotLikeOperator::Test(const QVariant& value, const QVariant& operand) const {
    return !TtlFilterLikeOperator::Test(value, operand);
}

QString TtlFilterNotLikeOperator::Description() const {
    switch (PatternKind()) {
        case 1:
            return res(SFilterOperatorDoesNotBeginWith);
        case 2:
            return res(SFilterOperatorDoesNotEndWith);
        case 3:
            return res(SFilterOperatorDoesNotContain);
        default:
            return res(SFilterOperatorNotLike);
    }
}

QString TtlFilterNotLikeOperator::Symbol() const {
    return QStringLiteral("NOT LIKE");
}

// ---- BETWEEN

QString TtlFilterBetweenOperator::GetExpandedFilterText(const QVariant& value) const {
    // Bounds come from elements 0 and 1 of the value; any further elements are ignored. The output
    // is two inclusive comparisons joined with AND.
    const QString field = Item().GetFieldName();
    return u'(' + field + QStringLiteral(" >= ") + ElementText(elementOf(value, 0)) +
           QStringLiteral(") AND (") + field + QStringLiteral(" <= ") +
           ElementText(elementOf(value, 1)) + u')';
}

QString TtlFilterBetweenOperator::GetValueText(const QVariant& value) const {
    // A scalar falls back to the single-element text. An array shows as "low AND high" with the
    // SQL word and not the localised caption.
    if (!VarIsArray(value)) return TtlFilterOperator::GetValueText(value);
    return ElementText(elementOf(value, 0)) + QStringLiteral(" AND ") +
           ElementText(elementOf(value, 1));
}

void TtlFilterBetweenOperator::AdjustDisplayValueText(QString& text) const {
    // The stored display value keeps both bounds split by ';'. For example "1; 5" becomes "1 <and
    // caption> 5", with both parts trimmed.
    const qsizetype split = text.indexOf(u';');
    const QString first = split < 0 ? text : text.left(split);
    const QString second = split < 0 ? QString() : text.mid(split + 1);
    text = first.trimmed() + u' ' + res(SFilterAndCaption) + u' ' + second.trimmed();
}

bool TtlFilterBetweenOperator::Test(const QVariant& value, const QVariant& operand) const {
    // Both bounds are inclusive. For example, operand [1, 5] with value 5 gives compare(1, 5) <= 0
    // and compare(5, 5) <= 0, so it matches.
    return CompareVariants(elementOf(operand, 0), value) <= 0 &&
           CompareVariants(value, elementOf(operand, 1)) <= 0;
}

QString TtlFilterBetweenOperator::Description() const {
    return res(SFilterOperatorBetween);
}

QString TtlFilterBetweenOperator::Symbol() const {
    return QStringLiteral("BETWEEN");
}

bool TtlFilterBetweenOperator::UseExpandedText() const {
    // The expanded >= / <= form is chosen only when the criteria's TranslateBetween flag is set.
    // Otherwise the text is "field BETWEEN a AND b".
    return Criteria().TranslateBetween();
}

QString TtlFilterNotBetweenOperator::GetExpandedFilterText(const QVariant& value) const {
    return notText(TtlFilterBetweenOperator::GetExpandedFilterText(value));
}

bool TtlFilterNotBetweenOperator::Test(const QVariant& value, const QVariant& operand) const {
    return !TtlFilterBetweenOperator::Test(value, operand);
}

QString TtlFilterNotBetweenOperator::Description() const {
    return res(SFilterOperatorNotBetween);
}

QString TtlFilterNotBetweenOperator::Symbol() const {
    return QStringLiteral("NOT BETWEEN");
}

// ---- IN

QString TtlFilterInListOperator::GetExpandedFilterText(const QVariant& value) const {
    // Each element becomes "(field = element)" joined with OR. A scalar value gives one term, and
    // an empty array gives empty text.
    const QString field = Item().GetFieldName();
    QString text;
    const QVariantList elements = elementsOf(value);
    for (qsizetype k = 0; k < elements.size(); ++k) {
        if (k > 0) text += QStringLiteral(" OR ");
        text += u'(' + field + QStringLiteral(" = ") + ElementText(elements[k]) + u')';
    }
    return text;
}

QString TtlFilterInListOperator::GetValueText(const QVariant& value) const {
    // An array operand renders as a parenthesised comma list, e.g. [1, 2] gives "(1, 2)".
    if (!VarIsArray(value)) return TtlFilterOperator::GetValueText(value);
    QStringList texts;
    for (const QVariant& element : value.toList())
        texts << ElementText(element);
    return u'(' + texts.join(QStringLiteral(", ")) + u')';
}

void TtlFilterInListOperator::AdjustDisplayValueText(QString& text) const {
    // The display value lists items split by ';'. For example "a; b" becomes "(a, b)".
    QStringList parts = text.split(u';');
    for (QString& part : parts)
        part = part.trimmed();
    text = u'(' + parts.join(QStringLiteral(", ")) + u')';
}

bool TtlFilterInListOperator::Test(const QVariant& value, const QVariant& operand) const {
    // A scalar operand acts as a one-item list. Membership uses VarEquals on each element, not
    // CompareVariants.
    if (!VarIsArray(operand)) return VarEquals(value, operand);
    const QVariantList elements = operand.toList();
    return std::any_of(elements.cbegin(), elements.cend(),
                       [&](const QVariant& element) { return VarEquals(value, element); });
}

QString TtlFilterInListOperator::Description() const {
    return res(SFilterOperatorInList);
}

QString TtlFilterInListOperator::Symbol() const {
    return QStringLiteral("IN");
}

bool TtlFilterInListOperator::UseExpandedText() const {
    // The OR-chain form is chosen only when the criteria's TranslateIn flag is set. Otherwise the
    // text keeps the IN (...) list.
    return Criteria().TranslateIn();
}

QString TtlFilterNotInListOperator::GetExpandedFilterText(const QVariant& value) const {
    return notText(TtlFilterInListOperator::GetExpandedFilterText(value));
}

bool TtlFilterNotInListOperator::Test(const QVariant& value, const QVariant& operand) const {
    return !TtlFilterInListOperator::Test(value, operand);
}

QString TtlFilterNotInListOperator::Description() const {
    return res(SFilterOperatorNotInList);
}

QString TtlFilterNotInListOperator::Symbol() const {
    return QStringLiteral("NOT IN");
}

// ---- dates

TtlFilterDateOperator::TtlFilterDateOperator(TtlFilterCriteriaItem& item,
                                             TtlFilterOperatorKind kind)
    : TtlFilterOperator(item), kind_(kind) {
    // The range is computed at construction, so a new operator can be tested at once.
    // RefreshDateRanges recomputes it on every reported change of the criteria.
    TtlFilterDateOperator::Recalculate();
}

QString TtlFilterDateOperator::GetExpandedFilterText(const QVariant& /*value*/) const {
    const QString field = Item().GetFieldName();
    return u'(' + field + QStringLiteral(" >= ") + ElementText(QVariant::fromValue(start_)) +
           QStringLiteral(") AND (") + field + QStringLiteral(" < ") +
           ElementText(QVariant::fromValue(end_)) + u')';
}

void TtlFilterDateOperator::AdjustDisplayValueText(QString& text) const {
    text.clear();
}

void TtlFilterDateOperator::Recalculate() {
    // Every range is taken from the current date at the time of the call and is half-open [start_,
    // end_), in day serial values. For example, foToday is [t, t + 1).
    const TDateTime today = Date();
    const double t = today.Value;
    const QDate d = ToQDate(today);
    const double week = StartOfWeekOf(today).Value;
    // Assigns raw day serials, which serve the day and week kinds.
    const auto range = [this](double start, double end) {
        start_ = TDateTime(start);
        end_ = TDateTime(end);
    };
    // Month ranges rely on firstOfMonth to wrap. For example, in month 12 with offset +1 the end
    // is firstOfMonth(year, 14), which is February of the next year.
    const auto month = [&](int offset) {
        start_ = firstOfMonth(d.year(), d.month() + offset);
        end_ = firstOfMonth(d.year(), d.month() + offset + 1);
    };
    const auto year = [&](int offset) {
        start_ = EncodeDate(d.year() + offset, 1, 1);
        end_ = EncodeDate(d.year() + offset + 1, 1, 1);
    };
    switch (kind_) {
        case foYesterday:
            range(t - 1, t);
            break;
        case foToday:
            range(t, t + 1);
            break;
        case foTomorrow:
            range(t + 1, t + 2);
            break;
        // Week kinds count from StartOfWeekOf(today). Last week is the seven days before this
        // week's first day, and next week starts seven days after it.
        case foLastWeek:
            range(week - 7, week);
            break;
        case foThisWeek:
            range(week, week + 7);
            break;
        case foNextWeek:
            range(week + 7, week + 14);
            break;
        case foLastMonth:
            month(-1);
            break;
        case foThisMonth:
            month(0);
            break;
        case foNextMonth:
            month(1);
            break;
        case foLastYear:
            year(-1);
            break;
        case foThisYear:
            year(0);
            break;
        case foNextYear:
            year(1);
            break;
        // Other kinds leave start_ and end_ as they were.
        default:
            break;
    }
}

bool TtlFilterDateOperator::Test(const QVariant& value, const QVariant& /*operand*/) const {
    // NULL values never fall inside a date range.
    if (VarIsNull(value)) return false;
    const TDateTime v = VarToDateTime(value);
    return start_ <= v && v < end_;
}

QString TtlFilterDateOperator::Description() const {
    // The table is indexed by kind_ - foYesterday, so its order must follow the enum order of the
    // date kinds starting at foYesterday.
    static const QString* const texts[] = {
        &SFilterOperatorYesterday, &SFilterOperatorToday,     &SFilterOperatorTomorrow,
        &SFilterOperatorLastWeek,  &SFilterOperatorLastMonth, &SFilterOperatorLastYear,
        &SFilterOperatorThisWeek,  &SFilterOperatorThisMonth, &SFilterOperatorThisYear,
        &SFilterOperatorNextWeek,  &SFilterOperatorNextMonth, &SFilterOperatorNextYear,
    };
    return res(*texts[kind_ - foYesterday]);
}

QString TtlFilterDateOperator::Symbol() const {
    // Date operators have no symbol of their own, so the description appears in both filter-text
    // and caption positions.
    return Description();
}

// ---- NULL

void TtlFilterNullOperator::AdjustDisplayValueText(QString& text) const {
    // With descriptions shown, the blank caption is dropped from the display. GetConditionText
    // then omits the empty value part.
    if (Criteria().Options().testFlag(fcoShowOperatorDescription)) text.clear();
}

bool TtlFilterNullOperator::Test(const QVariant& value, const QVariant& /*operand*/) const {
    // What counts as NULL is decided by the criteria, so fcoSoftNull also affects IS NULL tests.
    return Item().IsValueNull(value);
}

QString TtlFilterNullOperator::Description() const {
    return res(SFilterOperatorIsNull);
}

bool TtlFilterNotNullOperator::Test(const QVariant& value, const QVariant& operand) const {
    return !TtlFilterNullOperator::Test(value, operand);
}

QString TtlFilterNotNullOperator::Description() const {
    return res(SFilterOperatorIsNotNull);
}

QString TtlFilterNotNullOperator::Symbol() const {
    return QStringLiteral("<>");
}

// Only =, <>, LIKE and NOT LIKE with a NULL operand become null tests. Other kinds keep their own
// operator even for NULL.
bool IsNullOperatorChoice(TtlFilterOperatorKind kind, const QVariant& operand) {
    return (kind == foEqual || kind == foNotEqual || kind == foLike || kind == foNotLike) &&
           VarIsNull(operand);
}

std::unique_ptr<TtlFilterOperator> CreateFilterOperator(TtlFilterCriteriaItem& item,
                                                        TtlFilterOperatorKind kind,
                                                        const QVariant& operand) {
    // For example foNotLike with a NULL operand builds TtlFilterNotNullOperator, and foEqual with
    // NULL builds TtlFilterNullOperator.
    if (IsNullOperatorChoice(kind, operand)) {
        if (kind == foEqual || kind == foLike) return std::make_unique<TtlFilterNullOperator>(item);
        return std::make_unique<TtlFilterNotNullOperator>(item);
    }
    switch (kind) {
        case foEqual:
            return std::make_unique<TtlFilterEqualOperator>(item);
        case foNotEqual:
            return std::make_unique<TtlFilterNotEqualOperator>(item);
        case foLess:
            return std::make_unique<TtlFilterLessOperator>(item);
        case foLessEqual:
            return std::make_unique<TtlFilterLessEqualOperator>(item);
        case foGreater:
            return std::make_unique<TtlFilterGreaterOperator>(item);
        case foGreaterEqual:
            return std::make_unique<TtlFilterGreaterEqualOperator>(item);
        case foLike:
            return std::make_unique<TtlFilterLikeOperator>(item);
        case foNotLike:
            return std::make_unique<TtlFilterNotLikeOperator>(item);
        case foBetween:
            return std::make_unique<TtlFilterBetweenOperator>(item);
        case foNotBetween:
            return std::make_unique<TtlFilterNotBetweenOperator>(item);
        case foInList:
            return std::make_unique<TtlFilterInListOperator>(item);
        case foNotInList:
            return std::make_unique<TtlFilterNotInListOperator>(item);
        case foYesterday:
            return std::make_unique<TtlFilterYesterdayOperator>(item);
        case foToday:
            return std::make_unique<TtlFilterTodayOperator>(item);
        case foTomorrow:
            return std::make_unique<TtlFilterTomorrowOperator>(item);
        case foLastWeek:
            return std::make_unique<TtlFilterLastWeekOperator>(item);
        case foLastMonth:
            return std::make_unique<TtlFilterLastMonthOperator>(item);
        case foLastYear:
            return std::make_unique<TtlFilterLastYearOperator>(item);
        case foThisWeek:
            return std::make_unique<TtlFilterThisWeekOperator>(item);
        case foThisMonth:
            return std::make_unique<TtlFilterThisMonthOperator>(item);
        case foThisYear:
            return std::make_unique<TtlFilterThisYearOperator>(item);
        case foNextWeek:
            return std::make_unique<TtlFilterNextWeekOperator>(item);
        case foNextMonth:
            return std::make_unique<TtlFilterNextMonthOperator>(item);
        case foNextYear:
            return std::make_unique<TtlFilterNextYearOperator>(item);
    }
    // Kinds not handled by the switch end in ListIndexError.
    ListIndexError(kind);
}

// ---------------------------------------------------------------------------------------
// Items

void TtlCustomFilterCriteriaItem::Changed() {
    // An item whose parent chain reaches no criteria reports nothing.
    if (TtlFilterCriteria* criteria = Criteria()) criteria->Changed();
}

// Climbs the parents until a list returns a criteria. The root list answers directly through its
// criteria_ override.
TtlFilterCriteria* TtlCustomFilterCriteriaItem::Criteria() const {
    return parent_ != nullptr ? parent_->Criteria() : nullptr;
}

void TtlCustomFilterCriteriaItem::ReadData(TStream& /*stream*/) {}

TtlFilterCriteriaItem::TtlFilterCriteriaItem(TtlFilterCriteriaItemList* parent,
                                             TtlFilterItemLink itemLink,
                                             TtlFilterOperatorKind operatorKind, QVariant value,
                                             QString displayValue)
    : TtlCustomFilterCriteriaItem(parent),
      itemLink_(itemLink),
      displayValue_(std::move(displayValue)),
      operatorKind_(operatorKind),
      value_(std::move(value)) {
    // The operator depends on value_ as well as on the kind, so it is created only after both
    // members are set.
    operator_ = CreateFilterOperator(*this, operatorKind_, value_);
    // Null tests get the blank caption as display text when the caller supplied none.
    if (operator_->IsNullTest() && displayValue_.isEmpty())
        displayValue_ = res(SFilterBlankCaption);
}

void TtlFilterCriteriaItem::WriteData(TStream& stream) const {
    // Leading 0 marks a condition in the binary image. Groups write 1, and readItems branches on
    // this byte.
    WriteFixed<std::uint8_t>(stream, 0);
    WriteFixed<std::uint8_t>(stream, operatorKind_);
    WriteString(stream, displayValue_);
    // Links are stored as criteria-defined IDs and mapped back by GetItemLinkByID when read. This
    // needs an attached criteria.
    WriteFixed<qint32>(stream, Criteria()->GetIDByItemLink(ItemLink()));
    WriteTaggedValue(stream, value_);
}

bool TtlFilterCriteriaItem::IsMatched(int recordIndex) const {
    const TtlFilterCriteria& criteria = *Criteria();
    QVariant value = GetDataValue(recordIndex);
    QVariant operand = value_;
    // Both sides get the same preparation. For example, with fcoCaseInsensitive, "abc" and "ABC"
    // are both upper-cased and compare equal; currency becomes a float on both sides.
    criteria.PrepareValue(value);
    criteria.PrepareValue(operand);
    const TtlFilterOperator& op = *operator_;
    // Under fcoIgnoreNull, a NULL record value fails every condition except IS NULL / IS NOT NULL.
    if (criteria.Options().testFlag(fcoIgnoreNull) && !op.IsNullTest() && IsValueNull(value))
        return false;
    // Type-cast failures count as no match only under fcoSoftCompare; otherwise they propagate to
    // the caller.
    try {
        return op.Test(value, operand);
    } catch (const EVariantTypeCastError&) {
        if (criteria.Options().testFlag(fcoSoftCompare)) return false;
        throw;
    }
}

QString TtlFilterCriteriaItem::BuildText(bool display) const {
    return Criteria()->GetConditionText(*this, display);
}

QVariant TtlFilterCriteriaItem::GetDataValue(int recordIndex) const {
    return Criteria()->GetRecordValue(*this, recordIndex);
}

// The operator reshapes a copy, so the stored display value keeps its raw form, including any ';'
// separators.
QString TtlFilterCriteriaItem::GetDisplayValue() const {
    QString text = displayValue_;
    operator_->AdjustDisplayValueText(text);
    return text;
}

// Captions use the display value. Filter text is always derived from value_ through the operator.
QString TtlFilterCriteriaItem::GetValueText(bool display) const {
    return display ? GetDisplayValue() : operator_->GetValueText(value_);
}

QString TtlFilterCriteriaItem::GetFieldCaption() const {
    return Criteria()->GetFieldCaption(*this);
}

QString TtlFilterCriteriaItem::GetFieldName() const {
    return Criteria()->GetFieldName(*this);
}

std::unique_ptr<TtlFilterOperator> TtlFilterCriteriaItem::CreateOperator() {
    return CreateFilterOperator(*this, operatorKind_, value_);
}

// Assigning the new operator destroys the old one, so any reference earlier taken from Operator()
// becomes invalid.
void TtlFilterCriteriaItem::RecreateOperator() {
    operator_ = CreateOperator();
}

bool TtlFilterCriteriaItem::IsValueNull(const QVariant& value) const {
    return Criteria()->IsValueNull(value);
}

// Setting the current kind does nothing and reports no change. A kind at or beyond
// FilterOperatorKindCount goes to ListIndexError.
void TtlFilterCriteriaItem::SetOperatorKind(TtlFilterOperatorKind kind) {
    if (kind == operatorKind_) return;
    if (kind >= FilterOperatorKindCount) ListIndexError(kind);
    operatorKind_ = kind;
    RecreateOperator();
    Changed();
}

void TtlFilterCriteriaItem::SetValue(const QVariant& value) {
    bool same = false;
    try {
        // Both the variant type and the value must match. Integer 1 against double 1.0 differs in
        // type and counts as a change; a cast error while comparing also counts as a change.
        same = VarType(value) == VarType(value_) && VariantsEqual(value, value_);
    } catch (const EVariantTypeCastError&) {
    }
    if (same) return;
    value_ = value;
    // The operator is rebuilt because a NULL or non-NULL value can swap, e.g. an equality operator
    // for a null-test operator.
    RecreateOperator();
    Changed();
}

TtlFilterCriteriaItemList::TtlFilterCriteriaItemList(TtlFilterCriteriaItemList* parent,
                                                     TtlFilterBoolOperator boolOperator)
    : TtlCustomFilterCriteriaItem(parent), boolOperator_(boolOperator) {}

TtlFilterCriteriaItemList::TtlFilterCriteriaItemList(TtlFilterCriteria& criteria,
                                                     TtlFilterBoolOperator boolOperator)
    : TtlCustomFilterCriteriaItem(nullptr), criteria_(&criteria), boolOperator_(boolOperator) {}

TtlFilterCriteriaItemList::~TtlFilterCriteriaItemList() {
    // Children go first and quietly: the criteria may be on its way out.
    while (!items_.empty())
        items_.pop_back();
}

// Only the root list holds criteria_; nested lists resolve through their parents.
TtlFilterCriteria* TtlFilterCriteriaItemList::Criteria() const {
    return criteria_ != nullptr ? criteria_ : TtlCustomFilterCriteriaItem::Criteria();
}

void TtlFilterCriteriaItemList::WriteData(TStream& stream) const {
    // Group layout is flag 1, bool operator byte, child count, then the children in order.
    WriteFixed<std::uint8_t>(stream, 1);
    WriteFixed<std::uint8_t>(stream, boolOperator_);
    WriteFixed<qint32>(stream, Count());
    for (const auto& item : items_)
        item->WriteData(stream);
}

// Every child is evaluated. An empty list yields true for every bool operator, so an empty root
// matches all records.
bool TtlFilterCriteriaItemList::IsMatched(int recordIndex) const {
    bool result = true;
    bool started = false;
    for (const auto& item : items_) {
        // Every child is evaluated, whatever the result so far.
        const bool value = item->IsMatched(recordIndex);
        if (!started) {
            started = true;
            // The first child seeds the result, negated for the NOT forms.
            result = boolOperator_ == fboNotAnd || boolOperator_ == fboNotOr ? !value : value;
            continue;
        }
        switch (boolOperator_) {
            case fboAnd:
                result = result && value;
                break;
            case fboOr:
                result = result || value;
                break;
            // NotAnd builds !a || !b, which is NOT (a AND b). For example a = true, b = false: the
            // seed is false, then false || true gives true.
            case fboNotAnd:
                result = result || !value;
                break;
            // NotOr builds !a && !b, which is NOT (a OR b).
            case fboNotOr:
                result = result && !value;
                break;
        }
    }
    return result;
}

QString TtlFilterCriteriaItemList::BuildText(bool display) const {
    // OR and NOT OR share the OR word, so NOT OR over x and y reads NOT ((x) OR (y)). Captions use
    // localised words and filter text uses the SQL keywords.
    const bool orWord = boolOperator_ == fboOr || boolOperator_ == fboNotOr;
    const QString word = display ? res(orWord ? SFilterOrCaption : SFilterAndCaption)
                                 : QString::fromLatin1(orWord ? "OR" : "AND");
    QString text;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (i > 0) text += u' ' + word + u' ';
        text += u'(' + items_[i]->BuildText(display) + u')';
    }
    if (boolOperator_ == fboNotAnd || boolOperator_ == fboNotOr) {
        text = (display ? res(SFilterNotCaption) : QStringLiteral("NOT")) + QStringLiteral(" (") +
               text + u')';
    }
    return text;
}

TtlFilterCriteriaItemList* TtlFilterCriteriaItemList::AddItemList(
    TtlFilterBoolOperator boolOperator) {
    // The new group's parent is this list, so its Criteria() and Changed() go up through this
    // chain.
    auto group = std::make_unique<TtlFilterCriteriaItemList>(this, boolOperator);
    TtlFilterCriteriaItemList* result = group.get();
    AddItem(std::move(group));
    return result;
}

void TtlFilterCriteriaItemList::AddItem(std::unique_ptr<TtlCustomFilterCriteriaItem> item) {
    // The list takes ownership and reports the change.
    items_.push_back(std::move(item));
    Changed();
}

// Only direct children are searched. A pointer not found among them is ignored and nothing is
// reported.
void TtlFilterCriteriaItemList::Remove(TtlCustomFilterCriteriaItem* item) {
    const auto it = std::find_if(items_.begin(), items_.end(),
                                 [item](const auto& child) { return child.get() == item; });
    if (it == items_.end()) return;
    // Erasing the owning pointer destroys the child and any subtree under it.
    items_.erase(it);
    Changed();
}

void TtlFilterCriteriaItemList::Clear() {
    // Removes from the back, one Changed report per child. Criteria-level callers wrap this in
    // BeginUpdate/EndUpdate so this becomes one report.
    while (!items_.empty())
        Remove(items_.back().get());
}

TtlCustomFilterCriteriaItem* TtlFilterCriteriaItemList::Items(int index) const {
    // Out-of-range indexes go to ListIndexError.
    if (index < 0 || index >= Count()) ListIndexError(index);
    return items_[static_cast<std::size_t>(index)].get();
}

void TtlFilterCriteriaItemList::SetBoolOperator(TtlFilterBoolOperator value) {
    if (value == boolOperator_) return;
    boolOperator_ = value;
    Changed();
}

// ---------------------------------------------------------------------------------------
// Value list

const TtlFilterValueItem& TtlFilterValueList::Items(int index) const {
    // Same bounds rule as the criteria item lists: anything outside 0..Count()-1 goes to
    // ListIndexError.
    if (index < 0 || index >= Count()) ListIndexError(index);
    return items_[static_cast<std::size_t>(index)];
}

// Returns the first index holding that kind, or -1 when there is none.
int TtlFilterValueList::indexOfKind(TtlFilterValueItemKind kind) const {
    for (int i = 0; i < Count(); ++i) {
        if (items_[static_cast<std::size_t>(i)].Kind == kind) return i;
    }
    return -1;
}

// Values form the tail of the list. With none present this returns Count(), so inserting there
// appends.
int TtlFilterValueList::firstValueIndex() const {
    const int index = indexOfKind(fviValue);
    return index < 0 ? Count() : index;
}

int TtlFilterValueList::compare(const TtlFilterValueItem& item, const QVariant& value,
                                const QString& text) const {
    const TtlFilterCriteria& criteria = *criteria_;
    // In text mode only DisplayText is compared, upper-cased on both sides when fcoCaseInsensitive
    // is set.
    if (compareByText_) {
        if (criteria.Options().testFlag(fcoCaseInsensitive))
            return AnsiCompareStr(AnsiUpperCase(item.DisplayText), AnsiUpperCase(text));
        return AnsiCompareStr(item.DisplayText, text);
    }
    // In value mode both sides get PrepareValue on copies, the same as condition matching, so
    // currency and case folding agree with filtering.
    QVariant a = item.Value;
    QVariant b = value;
    criteria.PrepareValue(a);
    criteria.PrepareValue(b);
    return CompareVariants(a, b);
}

// Searches fixed entries linearly, then value entries by binary search. On a miss, index receives
// the insertion point within the value tail.
bool TtlFilterValueList::Find(const QVariant& value, const QString& displayText, int& index) const {
    const int first = firstValueIndex();
    // Only fviFixed entries ahead of the first value are checked; separators and other special
    // kinds are skipped.
    for (int i = 0; i < first; ++i) {
        const TtlFilterValueItem& item = items_[static_cast<std::size_t>(i)];
        if (item.Kind == fviFixed && compare(item, value, displayText) == 0) {
            index = i;
            return true;
        }
    }
    // The binary search assumes the value tail is sorted by compare, which the sorted branch of
    // Add maintains.
    int low = first;
    int high = Count() - 1;
    bool found = false;
    while (low <= high) {
        // Summing as unsigned keeps low + high from overflowing int before the halving.
        const int middle =
            static_cast<int>((static_cast<unsigned>(low) + static_cast<unsigned>(high)) / 2);
        const int c = compare(items_[static_cast<std::size_t>(middle)], value, displayText);
        if (c < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            // A hit ends the loop at once, because low becomes middle and high becomes middle - 1.
            if (c == 0) {
                found = true;
                low = middle;
            }
        }
    }
    // On a miss low is the insertion point. For example, values 10, 20, 30 at indexes 2..4 and a
    // search for 25: middle 3 gives low 4, middle 4 gives high 3, so the index is 4, before 30.
    index = low;
    return found;
}

// Keeps the layout as fixed entries, then one fixed separator, then special entries, then values.
void TtlFilterValueList::Add(TtlFilterValueItemKind kind, const QVariant& value, bool unsorted,
                             const QString& displayText) {
    TtlFilterValueItem entry{kind, value, displayText};
    const auto at = [this](int index) { return items_.begin() + index; };
    if (kind == fviFixed) {
        // The separator is created at the front the first time a fixed entry arrives. Each fixed
        // entry goes just before it, so fixed entries keep their insertion order.
        int separator = indexOfKind(fviFixedSeparator);
        if (separator < 0) {
            items_.insert(items_.begin(), TtlFilterValueItem{fviFixedSeparator, {}, {}});
            separator = 0;
        }
        items_.insert(at(separator), std::move(entry));
        return;
    }
    if (kind != fviValue) {
        // Special kinds, including the separator kind itself, go just before the first value,
        // after any specials added earlier.
        items_.insert(at(firstValueIndex()), std::move(entry));
        return;
    }
    if (unsorted) {
        // Unsorted values are appended with no duplicate check.
        items_.push_back(std::move(entry));
        return;
    }
    int index = 0;
    // A value already present, as a value or as an equal fixed entry, is not added again.
    if (Find(value, displayText, index)) return;
    const int limit = criteria_->MaxValueListCount();
    // A limit of 0 means unlimited. The limit is compared with Count(), which includes fixed and
    // special entries.
    if (limit != 0 && Count() >= limit) return;
    items_.insert(at(index), std::move(entry));
}

int TtlFilterValueList::GetIndexByCriteriaItem(const TtlFilterCriteriaItem* item) const {
    // No condition maps to the "all" entry.
    if (item == nullptr) return indexOfKind(fviAll);
    // A NULL equality maps to the blanks entry and a NULL inequality to the non-blanks entry.
    // Other operators with NULL fall through.
    if (VarIsNull(item->Value())) {
        if (item->OperatorKind() == foEqual) return indexOfKind(fviBlanks);
        if (item->OperatorKind() == foNotEqual) return indexOfKind(fviNonBlanks);
    }
    // Only top-level equality conditions map to a concrete value; anything nested or using another
    // operator maps to the custom entry.
    if (item->Parent() != &criteria_->Root() || item->OperatorKind() != foEqual)
        return indexOfKind(fviCustom);
    int index = 0;
    // A value missing from the list maps back to the "all" entry. A found index may point at a
    // fixed entry.
    if (Find(item->Value(), item->DisplayValue(), index)) return index;
    return indexOfKind(fviAll);
}

// ---------------------------------------------------------------------------------------
// Criteria

TtlFilterCriteria::TtlFilterCriteria()
    : root_(std::make_unique<TtlFilterCriteriaItemList>(*this, fboAnd)) {}

TtlFilterCriteria::~TtlFilterCriteria() {
    OnChanged = nullptr;
    ++lockCount_;  // no reports while the tree goes
    root_.reset();
}

// Each setter reports only when the value really changes.
void TtlFilterCriteria::SetOptions(TtlFilterCriteriaOptions value) {
    if (value == options_) return;
    options_ = value;
    Changed();
}

void TtlFilterCriteria::SetPercentWildcard(QChar value) {
    if (value == percentWildcard_) return;
    percentWildcard_ = value;
    Changed();
}

void TtlFilterCriteria::SetUnderscoreWildcard(QChar value) {
    if (value == underscoreWildcard_) return;
    underscoreWildcard_ = value;
    Changed();
}

void TtlFilterCriteria::SetDateTimeFormat(const QString& value) {
    if (value == dateTimeFormat_) return;
    dateTimeFormat_ = value;
    Changed();
}

// Locks nest: each BeginUpdate needs a matching EndUpdate before reports resume.
void TtlFilterCriteria::BeginUpdate() {
    ++lockCount_;
}

// The count never drops below zero, and CheckChanges always runs. An unmatched EndUpdate therefore
// just flushes a pending change.
void TtlFilterCriteria::EndUpdate() {
    if (lockCount_ > 0) --lockCount_;
    CheckChanges();
}

void TtlFilterCriteria::Changed() {
    // The flag is set even while locked, so a change made inside an update is reported at the
    // final EndUpdate.
    changed_ = true;
    CheckChanges();
}

void TtlFilterCriteria::CheckChanges() {
    // Gives at most one report per unlock. For example, three setter calls between BeginUpdate and
    // EndUpdate fire OnChanged once.
    if (lockCount_ != 0 || !changed_) return;
    changed_ = false;
    // Date ranges are refreshed before the handler runs, so it sees ranges based on the current
    // day.
    RefreshDateRanges();
    DoChanged();
}

void TtlFilterCriteria::DoChanged() {
    if (OnChanged) OnChanged(*this);
}

// Kinds at or beyond FilterOperatorKindCount are rejected before anything is created.
TtlFilterCriteriaItem* TtlFilterCriteria::AddItem(TtlFilterCriteriaItemList* parent,
                                                  TtlFilterItemLink itemLink,
                                                  TtlFilterOperatorKind operatorKind,
                                                  const QVariant& value,
                                                  const QString& displayValue) {
    if (operatorKind >= FilterOperatorKindCount) ListIndexError(operatorKind);
    // A null parent means the root group.
    TtlFilterCriteriaItemList* group = parent != nullptr ? parent : root_.get();
    auto item = CreateItem(group, itemLink, operatorKind, value, displayValue);
    TtlFilterCriteriaItem* result = item.get();
    group->AddItem(std::move(item));
    return result;
}

// Single place where conditions are constructed; both AddItem and the binary reader go through it.
std::unique_ptr<TtlFilterCriteriaItem> TtlFilterCriteria::CreateItem(
    TtlFilterCriteriaItemList* parent, TtlFilterItemLink itemLink,
    TtlFilterOperatorKind operatorKind, const QVariant& value, const QString& displayValue) {
    return std::make_unique<TtlFilterCriteriaItem>(parent, itemLink, operatorKind, value,
                                                   displayValue);
}

std::unique_ptr<TtlFilterValueList> TtlFilterCriteria::CreateValueList() {
    return std::make_unique<TtlFilterValueList>(*this);
}

// Batches the removals and the operator reset into one report. On an exception the lock is
// released before rethrowing.
void TtlFilterCriteria::Clear() {
    BeginUpdate();
    try {
        root_->Clear();
        root_->SetBoolOperator(fboAnd);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

namespace {

// Walks backwards so a removal never shifts an index still to be visited. Nested groups left empty
// stay in the tree.
void removeByLink(TtlFilterCriteriaItemList& group, TtlFilterItemLink link) {
    for (int i = group.Count() - 1; i >= 0; --i) {
        TtlCustomFilterCriteriaItem* item = group.Items(i);
        if (item->IsItemList()) {
            removeByLink(static_cast<TtlFilterCriteriaItemList&>(*item), link);
        } else if (static_cast<TtlFilterCriteriaItem*>(item)->ItemLink() == link) {
            group.Remove(item);
        }
    }
}

// Depth-first in child order, so a match inside an earlier nested group wins over a later sibling.
TtlFilterCriteriaItem* findByLink(const TtlFilterCriteriaItemList& group, TtlFilterItemLink link) {
    for (int i = 0; i < group.Count(); ++i) {
        TtlCustomFilterCriteriaItem* item = group.Items(i);
        if (item->IsItemList()) {
            if (auto* found = findByLink(static_cast<TtlFilterCriteriaItemList&>(*item), link))
                return found;
        } else if (static_cast<TtlFilterCriteriaItem*>(item)->ItemLink() == link) {
            return static_cast<TtlFilterCriteriaItem*>(item);
        }
    }
    return nullptr;
}

// Visits conditions only; groups are descended into but not passed to f.
template <class F>
void forEachCondition(const TtlFilterCriteriaItemList& group, const F& f) {
    for (int i = 0; i < group.Count(); ++i) {
        TtlCustomFilterCriteriaItem* item = group.Items(i);
        if (item->IsItemList()) {
            forEachCondition(static_cast<TtlFilterCriteriaItemList&>(*item), f);
        } else {
            f(static_cast<TtlFilterCriteriaItem&>(*item));
        }
    }
}

}  // namespace

// All conditions with the link are removed at any depth, under one update lock and so with one
// change report.
void TtlFilterCriteria::RemoveItemByItemLink(TtlFilterItemLink itemLink) {
    BeginUpdate();
    try {
        removeByLink(*root_, itemLink);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

TtlFilterCriteriaItem* TtlFilterCriteria::FindItemByItemLink(TtlFilterItemLink itemLink) const {
    return findByLink(*root_, itemLink);
}

// Only direct root children count, so a root holding just an empty nested group is not empty.
bool TtlFilterCriteria::IsEmpty() const {
    return root_->Count() == 0;
}

// With no conditions the root yields true, so every record matches.
bool TtlFilterCriteria::IsRecordMatched(int recordIndex) const {
    return root_->IsMatched(recordIndex);
}

QString TtlFilterCriteria::FilterText() const {
    return BuildText(false);
}

QString TtlFilterCriteria::FilterCaption() const {
    return BuildText(true);
}

QString TtlFilterCriteria::BuildText(bool display) const {
    return root_->BuildText(display);
}

// Plain variant text. This and the other Get*Text methods are formatting hooks used by operators
// and captions.
QString TtlFilterCriteria::GetBooleanText(const QVariant& value) const {
    return VarToStr(value);
}

// An empty dateTimeFormat_ falls back to VarToStr.
QString TtlFilterCriteria::GetDateText(const QVariant& value) const {
    if (dateTimeFormat_.isEmpty()) return VarToStr(value);
    return FormatDateTime(dateTimeFormat_, VarToDateTime(value));
}

void TtlFilterCriteria::FormatFilterTextValue(const TtlFilterCriteriaItem& /*item*/,
                                              const QVariant& /*value*/, QString& /*text*/) const {}

QString TtlFilterCriteria::GetConditionText(const TtlFilterCriteriaItem& item, bool display) const {
    const TtlFilterOperator& op = item.Operator();
    // The expanded form replaces the whole "field operator value" text, and only in filter text;
    // captions always use the three-part form.
    if (!display && op.UseExpandedText()) return op.GetExpandedFilterText(item.Value());
    QString text =
        GetConditionFieldText(item, display) + u' ' + GetConditionOperatorText(item, display);
    const QString value = GetConditionValueText(item, display);
    // An empty value part is left out, so conditions whose display value is cleared end after the
    // operator text without a trailing space.
    if (!value.isEmpty()) text += u' ' + value;
    return text;
}

QString TtlFilterCriteria::GetConditionFieldText(const TtlFilterCriteriaItem& item,
                                                 bool display) const {
    return display ? item.GetFieldCaption() : item.GetFieldName();
}

QString TtlFilterCriteria::GetConditionOperatorText(const TtlFilterCriteriaItem& item,
                                                    bool display) const {
    const TtlFilterOperator& op = item.Operator();
    // Captions show the description for list operands or under fcoShowOperatorDescription; filter
    // text always uses the symbol.
    if (display && (op.IsListOperand() || options_.testFlag(fcoShowOperatorDescription)))
        return op.Description();
    return op.Symbol();
}

QString TtlFilterCriteria::GetConditionValueText(const TtlFilterCriteriaItem& item,
                                                 bool display) const {
    return item.GetValueText(display);
}

// Asks every condition's operator, at any depth, to recalculate. This keeps date ranges relative
// to the day of the latest reported change.
void TtlFilterCriteria::RefreshDateRanges() {
    forEachCondition(*root_, [](TtlFilterCriteriaItem& item) { item.Operator().Recalculate(); });
}

namespace {

// Lets PrepareValue skip copying when nothing would change. Strings need work only when case
// folding is on, and variant arrays need it if any element does.
bool needsPreparing(const QVariant& value, bool upperCase) {
    switch (VarType(value)) {
        case varCurrency:
            return true;
        case varString:
        case varOleStr:
            return upperCase;
        case varArray | varVariant: {
            const QVariantList list = value.toList();
            return std::any_of(list.cbegin(), list.cend(), [upperCase](const QVariant& e) {
                return needsPreparing(e, upperCase);
            });
        }
        default:
            return false;
    }
}

}  // namespace

// Currency becomes a float and strings are upper-cased under fcoCaseInsensitive. Arrays are
// prepared element by element and rebuilt as a list.
void TtlFilterCriteria::PrepareValue(QVariant& value) const {
    const bool upperCase = options_.testFlag(fcoCaseInsensitive);
    if (!needsPreparing(value, upperCase)) return;
    switch (VarType(value)) {
        case varCurrency:
            value = VarToFloat(value);
            break;
        case varString:
            value = AnsiUpperCase(value.toString());
            break;
        case varOleStr:
            // OLE strings stay wide strings after upper-casing, so their variant type is kept.
            value = QVariant::fromValue(WideString{AnsiUpperCase(VarToStr(value))});
            break;
        default: {
            QVariantList list = value.toList();
            for (QVariant& element : list)
                PrepareValue(element);
            value = list;
        }
    }
}

// Under fcoSoftNull, values that IsNullOrEmptyText accepts also count as NULL, not only true NULL
// variants.
bool TtlFilterCriteria::IsValueNull(const QVariant& value) const {
    if (options_.testFlag(fcoSoftNull)) return IsNullOrEmptyText(value);
    return VarIsNull(value);
}

// Members assigned directly report nothing themselves; the setters' reports are merged into one by
// EndUpdate. dateTimeFormat_ and maxValueListCount_ are left as they are.
void TtlFilterCriteria::RestoreDefaults() {
    BeginUpdate();
    SetOptions({});
    SetPercentWildcard(u'%');
    supportedLike_ = true;
    translateBetween_ = false;
    translateIn_ = false;
    SetUnderscoreWildcard(u'_');
    EndUpdate();
}

// Assigning to itself does nothing. Everything else runs under one lock, so a single report
// follows.
void TtlFilterCriteria::Assign(const TtlFilterCriteria& source) {
    if (&source == this) return;
    BeginUpdate();
    try {
        SetDateTimeFormat(source.dateTimeFormat_);
        maxValueListCount_ = source.maxValueListCount_;
        SetOptions(source.options_);
        SetPercentWildcard(source.percentWildcard_);
        translateBetween_ = source.translateBetween_;
        translateIn_ = source.translateIn_;
        supportedLike_ = source.supportedLike_;
        SetUnderscoreWildcard(source.underscoreWildcard_);
        AssignItems(source);
        // Events are copied last inside the lock, so the one report at EndUpdate goes to the
        // handler just copied from the source.
        AssignEvents(source);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TtlFilterCriteria::AssignEvents(const TtlFilterCriteria& source) {
    OnChanged = source.OnChanged;
}

// Compares the two binary images and rebuilds only when they differ, so an identical tree is left
// untouched.
void TtlFilterCriteria::AssignItems(const TtlFilterCriteria& source) {
    TMemoryStream mine;
    TMemoryStream theirs;
    WriteData(mine);
    source.WriteData(theirs);
    if (mine.Bytes() == theirs.Bytes()) return;
    // The source image must be rewound before ReadData reads it from the start.
    theirs.SetPosition(0);
    ReadData(theirs);
}

// ---- binary image

void TtlFilterCriteria::WriteData(TStream& stream) const {
    // A leading -1 marks an image that carries the root bool operator. ReadData also accepts a
    // plain non-negative count in its place.
    WriteFixed<qint32>(stream, -1);
    WriteFixed<std::uint8_t>(stream, root_->BoolOperator());
    WriteFixed<qint32>(stream, root_->Count());
    for (int i = 0; i < root_->Count(); ++i)
        root_->Items(i)->WriteData(stream);
}

namespace {

// A count of items that each take at least one byte.
int readCount(TStream& stream) {
    const auto count = ReadFixed<qint32>(stream);
    // For example, a count of 10 with 3 bytes left is rejected before anything is allocated.
    if (count < 0 || count > stream.Remaining()) imageError();
    return count;
}

TtlFilterBoolOperator readBoolOperator(TStream& stream) {
    const auto value = ReadFixed<std::uint8_t>(stream);
    // Any byte above fboNotOr is rejected.
    if (value > fboNotOr) imageError();
    return static_cast<TtlFilterBoolOperator>(value);
}

}  // namespace

// The tree is replaced under one lock. Any failure clears it and resets the root, so a partial
// read never survives.
void TtlFilterCriteria::ReadData(TStream& stream) {
    BeginUpdate();
    try {
        root_->Clear();
        root_->SetBoolOperator(fboAnd);
        auto count = ReadFixed<qint32>(stream);
        // The -1 marker is followed by the root operator and the real count.
        if (count == -1) {
            root_->SetBoolOperator(readBoolOperator(stream));
            count = readCount(stream);
        } else if (count < 0 || count > stream.Remaining()) {
            imageError();
        }
        // Root children are at depth 1; each nested group adds one.
        readItems(stream, root_.get(), count, 1);
    } catch (...) {
        // Half a tree is worse than none.
        root_->Clear();
        root_->SetBoolOperator(fboAnd);
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TtlFilterCriteria::readItems(TStream& stream, TtlFilterCriteriaItemList* parent, int count,
                                  int depth) {
    for (int i = 0; i < count; ++i) {
        TtlCustomFilterCriteriaItem* item = nullptr;
        // A non-zero flag byte starts a group, matching the 1 that group WriteData emits.
        if (ReadFixed<std::uint8_t>(stream) != 0) {
            // Nesting deeper than MaxFilterImageDepth is rejected, which bounds recursion on
            // crafted images.
            if (depth > MaxFilterImageDepth) imageError();
            // The group is attached before its children are read, so they are added under it.
            TtlFilterCriteriaItemList* group = parent->AddItemList(readBoolOperator(stream));
            readItems(stream, group, readCount(stream), depth + 1);
            item = group;
        } else {
            const auto kind = ReadFixed<std::uint8_t>(stream);
            if (kind >= FilterOperatorKindCount) imageError();
            const QString display = ReadString(stream);
            // The stored ID is turned back into a link by GetItemLinkByID, the inverse of
            // GetIDByItemLink used when writing.
            TtlFilterItemLink link = GetItemLinkByID(ReadFixed<qint32>(stream));
            const QVariant value = ReadTaggedValue(stream);
            // AddItem checks the kind again and builds the operator from kind and value, as
            // interactive adds do.
            item = AddItem(parent, link, static_cast<TtlFilterOperatorKind>(kind), value, display);
        }
        // Per-item hook run after the common fields; TtlCustomFilterCriteriaItem::ReadData reads
        // nothing.
        item->ReadData(stream);
    }
}

// ---- component form
//
// The class name as a length-prefixed string, then entries of (name, kind byte, payload)
// closed by an empty name. Kind 0 carries a tagged value, kind 1 a length-prefixed block.

namespace {

const QString kWrapperClass = QStringLiteral("TFilterWrapper");
const QString kPropertyPrefix = QStringLiteral("Filter.");

void writeName(TStream& stream, const QString& name) {
    WriteString(stream, name);
}

// Kind byte 0 followed by a tagged value; setProperty reads these back with ReadTaggedValue.
void writeValueEntry(TStream& stream, const QString& name, const QVariant& value) {
    writeName(stream, kPropertyPrefix + name);
    WriteFixed<std::uint8_t>(stream, 0);
    WriteTaggedValue(stream, value);
}

// Also uses kind byte 0, but the payload is a compact integer; setProperty reads the own integer
// properties with ReadCompactInteger.
void writeCompactEntry(TStream& stream, const QString& name, int value) {
    writeName(stream, kPropertyPrefix + name);
    WriteFixed<std::uint8_t>(stream, 0);
    WriteCompactInteger(stream, value);
}

[[noreturn]] void propertyError(const QString& message) {
    throw EReadError(message);
}

[[noreturn]] void invalidValue(const QString& name) {
    propertyError(QStringLiteral("Invalid property value: %1").arg(name));
}

// The tagged value must be a string of exactly one character; anything else raises an
// invalid-value error.
QChar readChar(TStream& stream, const QString& name) {
    const QVariant value = ReadTaggedValue(stream);
    const QString text = VarIsStr(value) ? VarToStr(value) : QString();
    if (text.size() != 1) invalidValue(name);
    return text[0];
}

}  // namespace

// The base publishes no extra properties. WriteToStream and ReadFromStream call this afresh each
// time to get the current list.
void TtlFilterCriteria::PublishedProperties(
    std::vector<TtlFilterPublishedProperty>& /*properties*/) {}

// The base defines no extra blocks; like PublishedProperties it is asked again on every write and
// read.
void TtlFilterCriteria::DefineProperties(std::vector<TtlFilterDefinedProperty>& /*properties*/) {}

// Only non-default values are written, so reading such a stream leaves default-valued properties
// at whatever the target already holds.
void TtlFilterCriteria::WriteToStream(TStream& stream) {
    writeName(stream, kWrapperClass);
    if (maxValueListCount_ != 0)
        writeCompactEntry(stream, QStringLiteral("MaxValueListCount"), maxValueListCount_);
    if (options_ != TtlFilterCriteriaOptions{})
        writeCompactEntry(stream, QStringLiteral("Options"), static_cast<int>(options_.toInt()));
    if (percentWildcard_ != u'%')
        writeValueEntry(stream, QStringLiteral("PercentWildcard"), QString(percentWildcard_));
    if (underscoreWildcard_ != u'_') {
        writeValueEntry(stream, QStringLiteral("UnderscoreWildcard"), QString(underscoreWildcard_));
    }
    std::vector<TtlFilterPublishedProperty> published;
    PublishedProperties(published);
    for (const TtlFilterPublishedProperty& property : published) {
        // Published entries are skipped while they equal their default.
        if (property.Value != property.Default)
            writeValueEntry(stream, property.Name, property.Value);
    }
    std::vector<TtlFilterDefinedProperty> defined;
    DefineProperties(defined);
    for (const TtlFilterDefinedProperty& property : defined) {
        // A defined block is written only when it reports data and has a writer. It goes into a
        // scratch stream first so its length can precede the bytes.
        if (!property.HasData || !property.WriteData) continue;
        TMemoryStream data;
        property.WriteData(data);
        writeName(stream, kPropertyPrefix + property.Name);
        WriteFixed<std::uint8_t>(stream, 1);
        WriteFixed<qint32>(stream, static_cast<qint32>(data.Size()));
        stream.WriteBuffer(data.Memory(), data.Size());
    }
    // The closing zero ends the entry list for ReadFromStream.
    WriteFixed<qint32>(stream, 0);
}

// The class name must match first. Properties are then applied in stream order until the empty
// name; those set before a failing entry stay set, and one report follows EndUpdate.
void TtlFilterCriteria::ReadFromStream(TStream& stream) {
    BeginUpdate();
    try {
        if (ReadString(stream) != kWrapperClass)
            propertyError(QStringLiteral("Invalid stream format"));
        std::vector<TtlFilterPublishedProperty> published;
        PublishedProperties(published);
        std::vector<TtlFilterDefinedProperty> defined;
        DefineProperties(defined);
        for (;;) {
            const QString name = ReadString(stream);
            if (name.isEmpty()) break;
            setProperty(name, ReadFixed<std::uint8_t>(stream), stream, published, defined);
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TtlFilterCriteria::setProperty(const QString& name, std::uint8_t kind, TStream& stream,
                                    const std::vector<TtlFilterPublishedProperty>& published,
                                    std::vector<TtlFilterDefinedProperty>& defined) {
    const QString unknown = QStringLiteral("Property %1 does not exist").arg(name);
    // Every entry name must carry the "Filter." prefix, which is stripped before lookup.
    if (!name.startsWith(kPropertyPrefix)) propertyError(unknown);
    const QString property = name.mid(kPropertyPrefix.size());
    const auto own = {QStringLiteral("MaxValueListCount"), QStringLiteral("Options"),
                      QStringLiteral("PercentWildcard"), QStringLiteral("UnderscoreWildcard")};
    // Own property names are matched before published and defined ones, and all four require kind
    // 0.
    if (std::find(own.begin(), own.end(), property) != own.end()) {
        if (kind != 0) invalidValue(name);
        if (property == u"MaxValueListCount") {
            maxValueListCount_ = ReadCompactInteger(stream);
        } else if (property == u"Options") {
            const int bits = ReadCompactInteger(stream);
            // Only bits 0..0x1F are accepted, so for example 32 is rejected.
            if (bits < 0 || bits > 0x1F) invalidValue(name);
            SetOptions(TtlFilterCriteriaOptions::fromInt(bits));
        } else if (property == u"PercentWildcard") {
            SetPercentWildcard(readChar(stream, name));
        } else {
            SetUnderscoreWildcard(readChar(stream, name));
        }
        return;
    }
    for (const TtlFilterPublishedProperty& entry : published) {
        if (entry.Name != property) continue;
        if (kind != 0) invalidValue(name);
        const QVariant value = ReadTaggedValue(stream);
        const bool boolean = VarType(entry.Default) == varBoolean;
        // The value's type must match the default's: boolean for boolean properties, a string
        // otherwise.
        if (boolean ? VarType(value) != varBoolean : !VarIsStr(value)) invalidValue(name);
        entry.SetValue(value);
        return;
    }
    for (TtlFilterDefinedProperty& entry : defined) {
        if (entry.Name != property) continue;
        if (kind != 1) invalidValue(name);
        const auto length = ReadFixed<qint32>(stream);
        // The block length is bounded by the remaining bytes before the buffer is allocated.
        if (length < 0 || length > stream.Remaining()) imageError();
        QByteArray bytes(length, Qt::Uninitialized);
        stream.ReadBuffer(bytes.data(), length);
        TMemoryStream data(bytes);
        // A defined property with no reader still has its block consumed, and the data is dropped.
        if (entry.ReadData) entry.ReadData(data);
        return;
    }
    // A name with the prefix that matches none of the three groups is rejected.
    propertyError(unknown);
}

}  // namespace yb
