/*
 * Answers the currency settings and the first day of the week from the system locale unless a test
 * guard has filled the matching optional; the currency settings are read once and cached, the
 * first day is read on every call.
 */
#include "platform/win/LocaleInfo.h"

#include <QLocale>

#include <utility>

namespace yb {

namespace {
std::optional<Qt::DayOfWeek>& firstDayOverride() {
    static std::optional<Qt::DayOfWeek> instance;
    return instance;
}
std::optional<TCurrencySettings>& currencyOverride() {
    static std::optional<TCurrencySettings> instance;
    return instance;
}

TCurrencySettings localeCurrency() {
    const QLocale locale = QLocale::system();
    TCurrencySettings result;
    result.CurrencyString = locale.currencySymbol();
    // The symbol's place and blank, read off a formatted amount.
    const QString sample = locale.toCurrencyString(1.0);
    const qsizetype at =
        result.CurrencyString.isEmpty() ? -1 : sample.indexOf(result.CurrencyString);
    // If the symbol is empty or absent from the sample, the format keeps its default of 0.
    if (at >= 0) {
        // A symbol that is not at the start follows the amount: "1,00 €" puts it at 5, after the
        // amount with a blank before it, so the format is 3.
        const bool after = at > 0;
        const qsizetype next = at + result.CurrencyString.size();
        const bool blank = after ? (at > 0 && sample.at(at - 1).isSpace())
                                 : (next < sample.size() && sample.at(next).isSpace());
        result.CurrencyFormat = (after ? 1 : 0) + (blank ? 2 : 0);
    }
    // Decimals are the digits after the last decimal point: "1,00 €" with point "," gives 2, and
    // no point gives 0.
    const qsizetype point = sample.lastIndexOf(locale.decimalPoint());
    if (point >= 0) {
        int digits = 0;
        for (qsizetype i = point + 1; i < sample.size() && sample.at(i).isDigit(); ++i)
            ++digits;
        result.CurrencyDecimals = digits;
    } else {
        result.CurrencyDecimals = 0;
    }
    return result;
}

}  // namespace

TCurrencySettings CurrencySettings() {
    // The override is checked before the cache on every call, so a guard still takes effect after
    // the locale has been read.
    if (const auto& settings = currencyOverride()) return *settings;
    static const TCurrencySettings fromLocale = localeCurrency();
    return fromLocale;
}

ScopedCurrencySettingsOverride::ScopedCurrencySettingsOverride(TCurrencySettings settings)
    : TScopedOverride(currencyOverride(), std::move(settings)) {}

Qt::DayOfWeek LocaleFirstDayOfWeek() {
    if (const auto& day = firstDayOverride()) return *day;
    return QLocale::system().firstDayOfWeek();
}

ScopedFirstDayOfWeekOverride::ScopedFirstDayOfWeekOverride(Qt::DayOfWeek day)
    : TScopedOverride(firstDayOverride(), day) {}

}  // namespace yb
