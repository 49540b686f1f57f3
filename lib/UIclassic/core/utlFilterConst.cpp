/*
 * Defines the built-in wording of the filter operators, the group words and the value-list entries
 * as fixed strings, and returns a shown text through FilterResourceString. That function starts
 * from the built-in text and, only when the global hook is set, lets the hook overwrite the result
 * in place, so wording can be swapped without touching the constants.
 */
#include "lib/UIclassic/core/utlFilterConst.h"

namespace yb {

// Each constant is both the default wording and the exact text a hook receives, so a hook that
// matches on the passed text depends on these values staying as they are.
const QString SFilterOperatorEqual = QStringLiteral("等于");
const QString SFilterOperatorNotEqual = QStringLiteral("不等于");
const QString SFilterOperatorLess = QStringLiteral("小于");
const QString SFilterOperatorLessEqual = QStringLiteral("小于等于");
const QString SFilterOperatorGreater = QStringLiteral("大于");
const QString SFilterOperatorGreaterEqual = QStringLiteral("大于等于");
const QString SFilterOperatorLike = QStringLiteral("相似");
const QString SFilterOperatorNotLike = QStringLiteral("不相似");
const QString SFilterOperatorBeginsWith = QStringLiteral("起始于");
const QString SFilterOperatorDoesNotBeginWith = QStringLiteral("不起始于");
const QString SFilterOperatorEndsWith = QStringLiteral("结束于");
const QString SFilterOperatorDoesNotEndWith = QStringLiteral("不结束于");
const QString SFilterOperatorContains = QStringLiteral("包含");
const QString SFilterOperatorDoesNotContain = QStringLiteral("不包含");
const QString SFilterOperatorBetween = QStringLiteral("在...之间");
const QString SFilterOperatorNotBetween = QStringLiteral("不在...之间");
const QString SFilterOperatorInList = QStringLiteral("包含");
const QString SFilterOperatorNotInList = QStringLiteral("不包含");
const QString SFilterOperatorYesterday = QStringLiteral("昨天");
const QString SFilterOperatorToday = QStringLiteral("今天");
const QString SFilterOperatorTomorrow = QStringLiteral("明天");
const QString SFilterOperatorLastWeek = QStringLiteral("前一周");
const QString SFilterOperatorLastMonth = QStringLiteral("前一月");
const QString SFilterOperatorLastYear = QStringLiteral("前一年");
const QString SFilterOperatorThisWeek = QStringLiteral("本周");
const QString SFilterOperatorThisMonth = QStringLiteral("本月");
const QString SFilterOperatorThisYear = QStringLiteral("本年");
const QString SFilterOperatorNextWeek = QStringLiteral("下一周");
const QString SFilterOperatorNextMonth = QStringLiteral("下一月");
const QString SFilterOperatorNextYear = QStringLiteral("下一年");
const QString SFilterOperatorIsNull = QStringLiteral("为空");
const QString SFilterOperatorIsNotNull = QStringLiteral("不为空");

const QString SFilterAndCaption = QStringLiteral("并且");
const QString SFilterOrCaption = QStringLiteral("或者");
const QString SFilterNotCaption = QStringLiteral("非");
const QString SFilterBlankCaption = QStringLiteral("空");

const QString SFilterBoxAllCaption = QStringLiteral("(全部显示)");
const QString SFilterBoxCustomCaption = QStringLiteral("(定制过滤...)");
const QString SFilterBoxBlanksCaption = QStringLiteral("(为空)");
const QString SFilterBoxNonBlanksCaption = QStringLiteral("(不为空)");

// Default-constructed std::function, so it starts empty and FilterResourceString returns the text
// unchanged until a hook is assigned.
TtlFilterGetResourceStringProc FilterGetResourceStringProc;

QString FilterResourceString(const QString& text) {
    QString result = text;
    // The result is preset to the input, so a hook that does not write to it keeps the built-in
    // text; the hook returns void, so the written string is its only output.
    if (FilterGetResourceStringProc) FilterGetResourceStringProc(text, result);
    return result;
}

}  // namespace yb
