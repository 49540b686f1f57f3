#pragma once

// The texts of the filter (operator descriptions, group words, the null text, value-list
// entries) and the hook that may replace them. The filter criteria (utlFilter) and the data
// controller's filter value lists (utlDbHelper) read them.

#include <QString>

#include <functional>

namespace yb {

// Texts of the filter: operator descriptions, group words, the null text and the entries of
// a field's value list. Every text is read through FilterResourceString, so that one hook
// can supply other wording.
extern const QString SFilterOperatorEqual;
extern const QString SFilterOperatorNotEqual;
extern const QString SFilterOperatorLess;
extern const QString SFilterOperatorLessEqual;
extern const QString SFilterOperatorGreater;
extern const QString SFilterOperatorGreaterEqual;
extern const QString SFilterOperatorLike;
extern const QString SFilterOperatorNotLike;
extern const QString SFilterOperatorBeginsWith;
extern const QString SFilterOperatorDoesNotBeginWith;
extern const QString SFilterOperatorEndsWith;
extern const QString SFilterOperatorDoesNotEndWith;
extern const QString SFilterOperatorContains;
extern const QString SFilterOperatorDoesNotContain;
extern const QString SFilterOperatorBetween;
extern const QString SFilterOperatorNotBetween;
extern const QString SFilterOperatorInList;
extern const QString SFilterOperatorNotInList;
extern const QString SFilterOperatorYesterday;
extern const QString SFilterOperatorToday;
extern const QString SFilterOperatorTomorrow;
extern const QString SFilterOperatorLastWeek;
extern const QString SFilterOperatorLastMonth;
extern const QString SFilterOperatorLastYear;
extern const QString SFilterOperatorThisWeek;
extern const QString SFilterOperatorThisMonth;
extern const QString SFilterOperatorThisYear;
extern const QString SFilterOperatorNextWeek;
extern const QString SFilterOperatorNextMonth;
extern const QString SFilterOperatorNextYear;
extern const QString SFilterOperatorIsNull;
extern const QString SFilterOperatorIsNotNull;

extern const QString SFilterAndCaption;
extern const QString SFilterOrCaption;
extern const QString SFilterNotCaption;
extern const QString SFilterBlankCaption;

extern const QString SFilterBoxAllCaption;
extern const QString SFilterBoxCustomCaption;
extern const QString SFilterBoxBlanksCaption;
extern const QString SFilterBoxNonBlanksCaption;

// The text hook: receives the built-in text and, preset to it, the result to use. Unset by
// default.
using TtlFilterGetResourceStringProc = std::function<void(const QString& text, QString& result)>;
extern TtlFilterGetResourceStringProc FilterGetResourceStringProc;

// The text to show for one of the texts above.
QString FilterResourceString(const QString& text);

}  // namespace yb
