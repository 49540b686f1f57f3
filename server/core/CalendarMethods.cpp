#include "server/core/CalendarMethods.h"

#include "platform/win/Variants.h"
#include "server/core/RelayService.h"
#include "server/core/RulesStore.h"
#include "server/core/ServerContext.h"

#include <optional>

namespace yb {

namespace {

struct TCalendarRule {
    QString Mobiles;
    QString Content;
    bool IsSmsSend = true;
    bool IsMulti = false;
    TDateTime SDateTime;
    int MTimeMode = 0;
    TDateTime MBeginDate;
    TDateTime MEndDate;
    TDateTime MTime;
    QString MWeeks;
    int MInterval = 0;
};

// Whether the server can keep the rule; the refusal's text otherwise.
bool CheckRule(const TCalendarRule& rule, QString& LastError) {
    if (rule.Mobiles.trimmed().isEmpty()) {
        LastError = QStringLiteral("请选择提醒接收人！");
        return false;
    }
    if (rule.Content.trimmed().isEmpty()) {
        LastError = QStringLiteral("提醒内容不能为空！");
        return false;
    }
    for (const TDateTime value : {rule.SDateTime, rule.MBeginDate, rule.MEndDate, rule.MTime}) {
        if (!IsValidDate(value)) {
            LastError = QStringLiteral("提醒时间无效！");
            return false;
        }
    }
    if (rule.IsMulti) {
        if (rule.MTimeMode < 0 || rule.MTimeMode > 2) {
            LastError = QStringLiteral("提醒周期无效！");
            return false;
        }
        if (DateOf(rule.MBeginDate) > DateOf(rule.MEndDate)) {
            LastError = QStringLiteral("开始时间必须比结束时间小！");
            return false;
        }
    }
    return true;
}

// The stored values of a rule the server can keep, in the table's column order; none with
// LastError set otherwise.
std::optional<QVariantList> CheckedRuleValues(const TCalendarRule& rule, QString& LastError) {
    if (!CheckRule(rule, LastError)) return std::nullopt;
    return QVariantList{rule.Mobiles,
                        rule.Content,
                        rule.IsSmsSend ? 1 : 0,
                        rule.IsMulti ? 1 : 0,
                        StoredDate(rule.SDateTime),
                        rule.MTimeMode,
                        StoredDate(rule.MBeginDate),
                        StoredDate(rule.MEndDate),
                        StoredDate(rule.MTime),
                        rule.MWeeks,
                        rule.MInterval};
}

QVariant BoolText(const QVariant& stored) {
    return VarToBool(stored) ? QStringLiteral("True") : QStringLiteral("False");
}

QVariant AsDate(const QVariant& stored) {
    return QVariant::fromValue(DateFromStored(stored));
}

}  // namespace

void RegisterCalendarMethods(TRelayHandlers& handlers, TServerContext& context) {
    const std::shared_ptr<TRulesStore> store = OpenRulesStore(context);

    // A one-time rule falls in the range by the date of its moment, a recurring one when its
    // period shares a day with the range; both by whole days.
    handlers.YBGetCalendarRules = [&context, store](TDateTime BeginDate, TDateTime EndDate,
                                                    QVariant& RuleData, QString& LastError) {
        const qint64 oper = SessionOperator(context, LastError);
        if (oper == 0) return false;
        if (!IsValidDate(BeginDate) || !IsValidDate(EndDate)) {
            LastError = QStringLiteral("查询时间无效！");
            return false;
        }
        const double first = DateOf(BeginDate).Value;
        const double after = DayAfter(EndDate).Value;
        const SqlResultSet rows = store->Query(
            QStringLiteral("SELECT Id, Mobiles, Content, IsSmsSend, IsMulti, SDateTime, MTimeMode, "
                           "MBeginDate, MEndDate, MTime, MWeeks, MInterval FROM CalendarRule "
                           "WHERE OperatorId = ?1 AND ?2 < ?3 AND ("
                           "(IsMulti = 0 AND SDateTime >= ?2 AND SDateTime < ?3) OR "
                           "(IsMulti <> 0 AND MBeginDate < ?3 AND MEndDate >= ?2)) ORDER BY Id"),
            {oper, first, after});
        QList<QVariantList> packetRows;
        for (const QVariantList& row : rows.Rows) {
            packetRows.append({row[0], row[1], row[2], VarToBool(row[3]), BoolText(row[4]),
                               AsDate(row[5]), row[6], AsDate(row[7]), AsDate(row[8]),
                               AsDate(row[9]), row[10], row[11]});
        }
        RuleData = RowsToPacket({{QStringLiteral("Id"), ftInteger},
                                 {QStringLiteral("Mobiles"), ftString},
                                 {QStringLiteral("Content"), ftString},
                                 {QStringLiteral("isSmsSend"), ftBoolean},
                                 {QStringLiteral("IsMulti"), ftString, 5},
                                 {QStringLiteral("sDateTime"), ftDateTime},
                                 {QStringLiteral("MTimeMode"), ftInteger},
                                 {QStringLiteral("mBeginDate"), ftDateTime},
                                 {QStringLiteral("mEndDate"), ftDateTime},
                                 {QStringLiteral("mTime"), ftDateTime},
                                 {QStringLiteral("MWeeks"), ftString},
                                 {QStringLiteral("MInterval"), ftInteger}},
                                packetRows);
        return true;
    };

    handlers.YBAddCalendarRule =
        [&context, store](const QString& Mobiles, const QString& Content, bool IsSmsSend,
                          bool IsMulti, TDateTime sDateTime, int mTimeMode, TDateTime mBeginDate,
                          TDateTime mEndDate, TDateTime mTime, const QString& mWeeks, int mInterval,
                          int& RuleId, QString& LastError) {
            const qint64 oper = SessionOperator(context, LastError);
            if (oper == 0) return false;
            const auto values =
                CheckedRuleValues({Mobiles, Content, IsSmsSend, IsMulti, sDateTime, mTimeMode,
                                   mBeginDate, mEndDate, mTime, mWeeks, mInterval},
                                  LastError);
            if (!values) return false;
            store->Execute(QStringLiteral("INSERT INTO CalendarRule (OperatorId, Mobiles, Content, "
                                          "IsSmsSend, IsMulti, SDateTime, MTimeMode, MBeginDate, "
                                          "MEndDate, MTime, MWeeks, MInterval) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           QVariantList{oper} + *values);
            RuleId = static_cast<int>(store->LastInsertId());
            return true;
        };

    handlers.YBModifyCalendarRule =
        [&context, store](int RuleId, const QString& Mobiles, const QString& Content,
                          bool IsSmsSend, bool IsMulti, TDateTime sDateTime, int mTimeMode,
                          TDateTime mBeginDate, TDateTime mEndDate, TDateTime mTime,
                          const QString& mWeeks, int mInterval, QString& LastError) {
            const qint64 oper = SessionOperator(context, LastError);
            if (oper == 0) return false;
            const auto values =
                CheckedRuleValues({Mobiles, Content, IsSmsSend, IsMulti, sDateTime, mTimeMode,
                                   mBeginDate, mEndDate, mTime, mWeeks, mInterval},
                                  LastError);
            if (!values) return false;
            store->Execute(QStringLiteral("UPDATE CalendarRule SET Mobiles = ?, Content = ?, "
                                          "IsSmsSend = ?, IsMulti = ?, SDateTime = ?, "
                                          "MTimeMode = ?, MBeginDate = ?, MEndDate = ?, "
                                          "MTime = ?, MWeeks = ?, MInterval = ? "
                                          "WHERE Id = ? AND OperatorId = ?"),
                           *values + QVariantList{RuleId, oper});
            if (store->Changes() == 0) {
                LastError = QStringLiteral("该日程不存在！");
                return false;
            }
            return true;
        };

    handlers.YBDeleteCalendarRule = [&context, store](int RuleId, QString& LastError) {
        const qint64 oper = SessionOperator(context, LastError);
        if (oper == 0) return false;
        store->Execute(QStringLiteral("DELETE FROM CalendarRule WHERE Id = ? AND OperatorId = ?"),
                       {RuleId, oper});
        if (store->Changes() == 0) {
            LastError = QStringLiteral("该日程不存在！");
            return false;
        }
        return true;
    };
}

}  // namespace yb
