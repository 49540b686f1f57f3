/*
 * Keeps each operator's calendar rules in the rules store and turns them into timed SMS sends. The
 * relay methods check a rule with CheckRule and store its values in column order together with a
 * SentMark, the moment up to which occurrences count as handled. CalendarOccurrences expands a
 * rule's timing into the moments of the window (after, upTo]. ChangedRuleSentMark and
 * RunCalendarReminders both call it with a stored mark as one end of that window.
 * RunCalendarReminders moves each read rule's mark to now before it charges and sends, so a later
 * edit or pass starts from that mark.
 */
#include "server/core/CalendarMethods.h"

#include "platform/win/DateTime.h"
#include "platform/win/Variants.h"
#include "server/core/MethodSupport.h"
#include "server/core/RelayService.h"
#include "server/core/RulesStore.h"
#include "server/core/SendMethods.h"
#include "server/core/ServerContext.h"
#include "server/core/ServerError.h"
#include "server/core/ServerLog.h"
#include "server/core/TestControls.h"
#include "server/sql/ServerStore.h"

#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace yb {

namespace {

// A rule's values as the editor sends them. The M-prefixed fields time a recurring rule (IsMulti);
// SDateTime times a one-time rule. The add and modify methods fill it by brace initialisation, so
// the field order matters.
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

// The send mark of a new rule: just before the minute it is saved in, so that a moment of that
// minute still goes (the editor shows minutes, and saving takes a few seconds).
TDateTime NewRuleSentMark(TDateTime now) {
    // TDateTime.Value counts days, so one minute is 1/1440 of a day. Example: now 12:00:40 floors
    // to 12:00:00, and the mark is one millisecond earlier, 11:59:59.999. A moment at 12:00:00
    // then lies after the mark and is still due.
    constexpr double kMinute = 1.0 / (24 * 60);
    return TDateTime(std::floor(now.Value / kMinute) * kMinute - 1.0 / MSecsPerDay);
}

// The send mark of an added rule. A one-time reminder of earlier today still goes: the editor
// presets the moment it opened, and typing the text takes the user past that minute.
TDateTime AddedRuleSentMark(bool isMulti, TDateTime moment, TDateTime now) {
    // Example: a one-time moment of 09:03 today, saved at 09:05:20, lies before the minute mark
    // 09:04:59.999 and on today's date. The mark becomes 09:02:59.999, so the 09:03 reminder goes
    // on the next pass. A recurring rule, a later moment or a moment on another day gets the
    // minute mark.
    const TDateTime minuteMark = NewRuleSentMark(now);
    if (isMulti || moment > minuteMark || DateOf(moment).Value != DateOf(now).Value)
        return minuteMark;
    return TDateTime(moment.Value - 1.0 / MSecsPerDay);
}

// Whether the server can keep the rule; the refusal's text otherwise.
bool CheckRule(const TCalendarRule& rule, QString& LastError) {
    if (rule.Mobiles.trimmed().isEmpty()) {
        LastError = QStringLiteral("请选择提醒接收人！");
        return false;
    }
    // A non-empty text from ReceiversControlError becomes the refusal as it stands.
    if (QString error = ReceiversControlError(rule.Mobiles); !error.isEmpty()) {
        LastError = error;
        return false;
    }
    if (rule.Content.trimmed().isEmpty()) {
        LastError = QStringLiteral("提醒内容不能为空！");
        return false;
    }
    // The editor sends the values of both its pages: only the timing in use must be one the
    // server sends at; the other page's values are kept as they came.
    const bool timingValid =
        rule.IsMulti
            ? IsValidDate(rule.MBeginDate) && IsValidDate(rule.MEndDate) && IsValidDate(rule.MTime)
            : IsValidDate(rule.SDateTime);
    // Both pages' dates must pass IsValidDateTime, while only the page in use must also pass
    // IsValidDate.
    const bool valuesValid = IsValidDateTime(rule.SDateTime) && IsValidDateTime(rule.MBeginDate) &&
                             IsValidDateTime(rule.MEndDate) && IsValidDateTime(rule.MTime);
    if (!timingValid || !valuesValid) {
        LastError = QStringLiteral("提醒时间无效！");
        return false;
    }
    // A period whose begin lies after its end is kept: it is never due.
    if (rule.IsMulti && (rule.MTimeMode < 0 || rule.MTimeMode > 2)) {
        LastError = QStringLiteral("提醒周期无效！");
        return false;
    }
    return true;
}

// The stored values of a rule the server can keep, in the table's column order; none with
// LastError set otherwise.
std::optional<QVariantList> CheckedRuleValues(const TCalendarRule& rule, QString& LastError) {
    if (!CheckRule(rule, LastError)) return std::nullopt;
    // The flags are stored as 0 or 1. The INSERT puts OperatorId before this list and SentMark
    // after it; the UPDATE appends SentMark, Id and OperatorId. Both column lists must follow this
    // order.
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

// The timing of a stored rule from its columns IsMulti, SDateTime, MTimeMode, MBeginDate,
// MEndDate, MTime, MWeeks and MInterval, starting at `first`.
TCalendarTiming TimingOfRow(const QVariantList& row, int first) {
    // Reads eight consecutive columns from `first` on. The reminder query passes 4 and
    // ChangedRuleSentMark passes 0, each matching its own SELECT order.
    return {VarToBool(row[first]),          DateFromStored(row[first + 1]),
            row[first + 2].toInt(),         DateFromStored(row[first + 3]),
            DateFromStored(row[first + 4]), DateFromStored(row[first + 5]),
            row[first + 6].toString(),      row[first + 7].toInt()};
}

// The send mark of a changed rule: the minute it is saved in goes, as for a new rule, unless the
// rule went out in that minute already; then nothing before the change goes. A mark ahead of
// the clock (the clock was set back) stays, so that what went out does not go again.
TDateTime ChangedRuleSentMark(const TRulesStoreOnDemand& store, int ruleId, qint64 oper,
                              TDateTime now) {
    const TDateTime minuteMark = NewRuleSentMark(now);
    const SqlResultSet stored = store->Query(
        QStringLiteral("SELECT IsMulti, SDateTime, MTimeMode, MBeginDate, MEndDate, MTime, "
                       "MWeeks, MInterval, SentMark FROM CalendarRule "
                       "WHERE Id = ? AND OperatorId = ?"),
        {ruleId, oper});
    // With no stored rule for this Id and operator, now is returned. The UPDATE that follows
    // matches no row either, and the rule is reported missing.
    if (stored.Rows.isEmpty()) return now;
    const QVariantList& row = stored.Rows[0];
    const TDateTime storedMark = DateFromStored(row[8]);
    if (storedMark.Value > now.Value) return storedMark;
    // Looks for occurrences in (minuteMark, storedMark], that is, moments of the current minute
    // that the old mark already covered, using the old stored timing. Example: mark 10:00:30 after
    // a pass, a rule at 10:00, saved at 10:00:50. The occurrence lies in (09:59:59.999, 10:00:30],
    // so the mark becomes now and 10:00 is not sent twice.
    const bool sentThisMinute =
        !CalendarOccurrences(TimingOfRow(row, 0), minuteMark, storedMark).empty();
    return sentThisMinute ? now : minuteMark;
}

// A one-time rule falls in the range by the date of its moment, a recurring one when its
// period shares a day with the range; both by whole days.
bool YBGetCalendarRules(TServerContext& context, const TRulesStoreOnDemand& store,
                        TDateTime BeginDate, TDateTime EndDate, QVariant& RuleData,
                        QString& LastError) {
    // A result of 0 means no session operator; LastError is left as SessionOperator set it.
    const qint64 oper = SessionOperator(context, LastError);
    if (oper == 0) return false;
    if (!IsValidDate(BeginDate) || !IsValidDate(EndDate)) {
        LastError = QStringLiteral("查询时间无效！");
        return false;
    }
    // Whole days run from the start of BeginDate up to, but not including, the start of the day
    // after EndDate, so all of EndDate's day is in range. Example: Begin the 3rd at 15:00 and End
    // the 3rd at 09:00 give [3rd 00:00, 4th 00:00). The ?2 < ?3 test returns nothing when
    // EndDate's day is before BeginDate's.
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
        // Columns are reshaped for the client's packet: isSmsSend becomes a boolean, IsMulti the
        // text True or False in a five-wide string field, and the stored dates become TDateTime
        // values.
        packetRows.append({row[0], row[1], row[2], VarToBool(row[3]), BoolText(row[4]),
                           AsDate(row[5]), row[6], AsDate(row[7]), AsDate(row[8]), AsDate(row[9]),
                           row[10], row[11]});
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
}

bool YBAddCalendarRule(TServerContext& context, const TRulesStoreOnDemand& store,
                       const QString& Mobiles, const QString& Content, bool IsSmsSend, bool IsMulti,
                       TDateTime sDateTime, int mTimeMode, TDateTime mBeginDate, TDateTime mEndDate,
                       TDateTime mTime, const QString& mWeeks, int mInterval, int& RuleId,
                       QString& LastError) {
    const qint64 oper = SessionOperator(context, LastError);
    if (oper == 0) return false;
    const auto values =
        CheckedRuleValues({Mobiles, Content, IsSmsSend, IsMulti, sDateTime, mTimeMode, mBeginDate,
                           mEndDate, mTime, mWeeks, mInterval},
                          LastError);
    if (!values) return false;
    // OperatorId goes before the checked values and SentMark after them, in the INSERT's column
    // order.
    store->Execute(QStringLiteral("INSERT INTO CalendarRule (OperatorId, Mobiles, Content, "
                                  "IsSmsSend, IsMulti, SDateTime, MTimeMode, MBeginDate, "
                                  "MEndDate, MTime, MWeeks, MInterval, SentMark) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   QVariantList{oper} + *values +
                       QVariantList{AddedRuleSentMark(IsMulti, sDateTime, context.Now()).Value});
    // The store's row id is narrowed to int for the client.
    RuleId = static_cast<int>(store->LastInsertId());
    return true;
}

bool YBModifyCalendarRule(TServerContext& context, const TRulesStoreOnDemand& store, int RuleId,
                          const QString& Mobiles, const QString& Content, bool IsSmsSend,
                          bool IsMulti, TDateTime sDateTime, int mTimeMode, TDateTime mBeginDate,
                          TDateTime mEndDate, TDateTime mTime, const QString& mWeeks, int mInterval,
                          QString& LastError) {
    const qint64 oper = SessionOperator(context, LastError);
    if (oper == 0) return false;
    const auto values =
        CheckedRuleValues({Mobiles, Content, IsSmsSend, IsMulti, sDateTime, mTimeMode, mBeginDate,
                           mEndDate, mTime, mWeeks, mInterval},
                          LastError);
    if (!values) return false;
    // The new mark is computed from the rule's old stored timing and mark before the UPDATE
    // overwrites them. It is computed even when the UPDATE then matches no row.
    store->Execute(
        QStringLiteral("UPDATE CalendarRule SET Mobiles = ?, Content = ?, "
                       "IsSmsSend = ?, IsMulti = ?, SDateTime = ?, "
                       "MTimeMode = ?, MBeginDate = ?, MEndDate = ?, "
                       "MTime = ?, MWeeks = ?, MInterval = ?, SentMark = ? "
                       "WHERE Id = ? AND OperatorId = ?"),
        *values + QVariantList{ChangedRuleSentMark(store, RuleId, oper, context.Now()).Value,
                               RuleId, oper});
    // Zero changes means no rule with this Id belongs to the session operator.
    if (store->Changes() == 0) {
        LastError = QStringLiteral("该日程不存在！");
        return false;
    }
    return true;
}

bool YBDeleteCalendarRule(TServerContext& context, const TRulesStoreOnDemand& store, int RuleId,
                          QString& LastError) {
    const qint64 oper = SessionOperator(context, LastError);
    if (oper == 0) return false;
    store->Execute(QStringLiteral("DELETE FROM CalendarRule WHERE Id = ? AND OperatorId = ?"),
                   {RuleId, oper});
    if (store->Changes() == 0) {
        LastError = QStringLiteral("该日程不存在！");
        return false;
    }
    return true;
}

}  // namespace

void RegisterCalendarMethods(TRelayHandlers& handlers, TServerContext& context) {
    // The four methods share one on-demand store handle through the binder.
    const TRulesStoreOnDemand store = RulesStoreOnDemand(context);

    const TRelayBinder bind(context, store);
    bind(handlers.YBGetCalendarRules, YBGetCalendarRules);
    bind(handlers.YBAddCalendarRule, YBAddCalendarRule);
    bind(handlers.YBModifyCalendarRule, YBModifyCalendarRule);
    bind(handlers.YBDeleteCalendarRule, YBDeleteCalendarRule);
}

// ---- Timed sends ----

namespace {

using TDay = std::int64_t;

TDay DayOf(TDateTime value) {
    return SplitDateTime(value).Days;
}

// 0 Sunday ... 6 Saturday; day 0 (1899-12-30) was a Saturday.
int WeekdayOf(TDay day) {
    // Adding 7 keeps negative days, those before day 0, in range, since % in C++ can yield a
    // negative value. Examples: day 0 gives (0+7+6)%7 = 6, Saturday; day 1 gives 0, Sunday; day -1
    // gives 12%7 = 5, Friday.
    return static_cast<int>(((day % 7) + 7 + 6) % 7);
}

// Bit i for Sunday + i, from the first 31 characters.
int WeeksBits(const QString& weeks) {
    // Only the character '1' sets a bit; any other character, and anything past the first 31, is
    // ignored. Example: "0100000" sets bit 1, Monday.
    int mask = 0;
    for (int i = 0; i < std::min<int>(static_cast<int>(weeks.size()), 31); ++i)
        if (weeks[i] == u'1') mask |= 1 << i;
    return mask;
}

}  // namespace

std::vector<TDateTime> CalendarOccurrences(const TCalendarTiming& rule, TDateTime after,
                                           TDateTime upTo) {
    std::vector<TDateTime> moments;
    const auto keep = [&](TDateTime moment) {
        // The window is half-open: a moment equal to `after` is excluded, and one equal to `upTo`
        // is included.
        if (moment > after && moment <= upTo) moments.push_back(moment);
    };
    // A one-time rule skips the validity checks below; only the window decides whether its moment
    // is kept.
    if (!rule.IsMulti) {
        keep(rule.SDateTime);
        return moments;
    }
    // An invalid date in the window or in the recurring timing yields no moments at all.
    if (!IsValidDate(after) || !IsValidDate(upTo) || !IsValidDate(rule.MBeginDate) ||
        !IsValidDate(rule.MEndDate) || !IsValidDate(rule.MTime))
        return moments;
    const TDay begin = DayOf(rule.MBeginDate);
    const TDay end = DayOf(rule.MEndDate);
    // The loop is clipped to the days shared by the period and the window. Moments on the edge
    // days are still filtered by keep against the exact times.
    const TDay from = std::max(begin, DayOf(after));
    const TDay to = std::min(end, DayOf(upTo));
    if (from > to) return moments;
    const double timeOfDay = TimeOf(rule.MTime).Value;
    const auto at = [&](TDay day) { keep(TDateTime(static_cast<double>(day) + timeOfDay)); };
    switch (rule.MTimeMode) {
        case 0: {
            // The rule fires every step days counting from begin, and an interval below 1 means
            // daily. The first day is `from` rounded up onto that grid. Example: begin 100, step
            // 3, from 105 gives 100 + (5+2)/3*3 = 106.
            const TDay step = std::max(1, rule.MInterval);
            for (TDay day = begin + (from - begin + step - 1) / step * step; day <= to; day += step)
                at(day);
            break;
        }
        case 1: {
            const int mask = WeeksBits(rule.MWeeks);
            // Checks each day of the clipped range against the mask of its weekday.
            for (TDay day = from; day <= to; ++day)
                if ((mask & (1 << WeekdayOf(day))) != 0) at(day);
            break;
        }
        case 2: {
            const int monthDay = rule.MInterval;
            // A day of month outside 1 to 31 yields nothing.
            if (monthDay < 1 || monthDay > 31) break;
            const QDate first = ToQDate(TDateTime(static_cast<double>(from)));
            // Walks month starts from the month of `from` and stops after year 9999. A month
            // shorter than monthDay is skipped rather than clamped, so a rule for the 31st fires
            // only in 31-day months.
            for (QDate month(first.year(), first.month(), 1);
                 month.year() <= 9999 && DayOf(FromQDate(month)) <= to;
                 month = month.addMonths(1)) {
                if (month.daysInMonth() < monthDay) continue;
                const TDay day = DayOf(FromQDate(QDate(month.year(), month.month(), monthDay)));
                // The first month's day may fall before `from` and the last month's after `to`, so
                // both ends are checked.
                if (day >= from && day <= to) at(day);
            }
            break;
        }
        default:
            break;
    }
    return moments;
}

int RunCalendarReminders(TServerContext& context) {
    const std::shared_ptr<TRulesStore> store = OpenRulesStore(context);
    const TDateTime now = context.Now();
    // Only rules with SMS sending on and a mark before now are read. A mark at or past now, as
    // when the clock was set back, waits until the clock passes it.
    const SqlResultSet rules = store->Query(
        QStringLiteral("SELECT Id, OperatorId, Mobiles, Content, IsMulti, SDateTime, MTimeMode, "
                       "MBeginDate, MEndDate, MTime, MWeeks, MInterval, SentMark FROM "
                       "CalendarRule WHERE IsSmsSend <> 0 AND SentMark < ?1 ORDER BY Id"),
        {now.Value});
    int sent = 0;
    for (const QVariantList& row : rules.Rows) {
        const qint64 id = row[0].toLongLong();
        // Every occurrence in (stored mark, now] is sent, so a rule whose passes were missed sends
        // each moment it missed.
        const std::vector<TDateTime> due =
            CalendarOccurrences(TimingOfRow(row, 4), DateFromStored(row[12]), now);
        // The mark moves first: a rule that fails is not sent again on every tick.
        store->Execute(QStringLiteral("UPDATE CalendarRule SET SentMark = ? WHERE Id = ?"),
                       {now.Value, id});
        if (due.empty()) continue;
        // When the operator or its account is no longer found, the mark has already moved, so that
        // rule's due moments are logged and dropped.
        const auto oper = context.Store().OperatorById(row[1].toLongLong());
        const auto account = oper ? context.Store().AccountById(oper->AccountId) : std::nullopt;
        if (!oper || !account) {
            context.Log().Write(QStringLiteral("reminder %1: its operator is gone").arg(id));
            continue;
        }
        TSendOrder order;
        order.Content = row[3].toString();
        order.Kind = QStringLiteral("calendar");
        // A bad receiver list refuses every moment; a refused charge only its own.
        const QString listRefusal = ParseReceivers(row[2].toString(), order.Mobiles);
        for (const TDateTime moment : due) {
            QString refusal = listRefusal;
            if (refusal.isEmpty()) {
                // The same order is reused with each moment as its SendTime. `sent` counts only
                // the moments that ChangeAndSend accepted.
                order.SendTime = moment;
                refusal = ChargeAndSend(context, TSignedIn{*account, *oper}, order);
                if (refusal.isEmpty()) {
                    ++sent;
                    continue;
                }
            }
            context.Log().Write(QStringLiteral("reminder %1 not sent: %2").arg(id).arg(refusal));
        }
    }
    return sent;
}

// calendar-rule parses its times in the shown format; an empty or missing time stores a default
// TDateTime, and an unparsable one throws EServerError. It checks only that the operator exists,
// none of CheckRule's checks. It sets SentMark to now, so moments up to now never go.
void RegisterCalendarTestControls(TTestControls& controls, TServerContext& context) {
    controls.Register(QStringLiteral("calendar-rule"), [&context](const QJsonObject& args) {
        const auto time = [&](const char* key) {
            const QString text = args.value(QLatin1String(key)).toString();
            if (text.isEmpty()) return TDateTime();
            const QDateTime value =
                QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            if (!value.isValid())
                throw EServerError(
                    QStringLiteral("Argument %1 is no time").arg(QLatin1String(key)));
            return FromQDateTime(value);
        };
        const qint64 oper = args.value(QLatin1String("operatorId")).toInteger();
        if (!context.Store().OperatorById(oper))
            throw EServerError(QStringLiteral("No such operator"));
        const std::shared_ptr<TRulesStore> store = OpenRulesStore(context);
        store->Execute(
            QStringLiteral("INSERT INTO CalendarRule (OperatorId, Mobiles, Content, IsSmsSend, "
                           "IsMulti, SDateTime, MTimeMode, MBeginDate, MEndDate, MTime, MWeeks, "
                           "MInterval, SentMark) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {oper, args.value(QLatin1String("Mobiles")).toString(),
             args.value(QLatin1String("Content")).toString(),
             args.value(QLatin1String("IsSmsSend")).toBool(true) ? 1 : 0,
             args.value(QLatin1String("IsMulti")).toBool() ? 1 : 0, time("sDateTime").Value,
             args.value(QLatin1String("mTimeMode")).toInt(), time("mBeginDate").Value,
             time("mEndDate").Value, time("mTime").Value,
             args.value(QLatin1String("mWeeks")).toString(),
             args.value(QLatin1String("mInterval")).toInt(), context.Now().Value});
        return QJsonObject{{QStringLiteral("id"), store->LastInsertId()}};
    });
    controls.Register(QStringLiteral("run-reminders"), [&context](const QJsonObject&) {
        // Runs the same pass as the server's timer, at the current server clock.
        return QJsonObject{{QStringLiteral("sent"), RunCalendarReminders(context)}};
    });
}

}  // namespace yb
