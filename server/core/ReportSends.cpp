/*
 * Runs the timed report sends. RunSendPlans reads every unsent plan row that is due, ordered by
 * rule and time, and handles each rule only through its last due row: the earlier rows of that
 * rule are marked missed without a send. For that last row, SendRule reads the rule and its query
 * code, calls the rule's procedure on the query database, parses the rule's receivers and goes
 * through ChargeAndSend, then logs one Sms_ReceiveLog row per mobile. A refusal or an exception
 * marks the row missed and writes a log line. After the loop, RebuildSendPlans plans the rules
 * again. The "run-plans" test control runs the same pass on demand.
 */
#include "server/core/ReportSends.h"

#include "platform/win/Variants.h"
#include "server/core/MethodSupport.h"
#include "server/core/SendMethods.h"
#include "server/core/SendPlan.h"
#include "server/core/ServerContext.h"
#include "server/core/ServerSettings.h"
#include "server/core/TestControls.h"
#include "server/sql/SqliteConnection.h"

#include <QJsonObject>

#include <exception>
#include <optional>

namespace yb {

namespace {

// Plan row states written by the pass; rows still in state 0 are the ones the due query picks up.
constexpr int kPlanSent = 1;
constexpr int kPlanMissed = 2;
// Values written into the SmsType and State columns of each Sms_ReceiveLog row of a successful
// send.
constexpr int kTimerSmsType = 3;
constexpr int kAnsweredState = 10;

// PlanTime is compared as text in the due query; this fixed-width, zero-padded form makes text
// order agree with time order.
QString PlanTimeText(const QDateTime& time) {
    return time.toString(u"yyyy-MM-dd HH:mm:ss");
}

// Sends one due plan row of the rule; answers "" when sent, else why not.
QString SendRule(TServerContext& context, qint64 ruleId, const QString& nowText) {
    sqlite3* sms = context.Engine().Sms().Handle();
    // Columns by index: 0 Enabled, 1 Phones, 2 QryParam, 3 QryCode, 4 ProcName. The LEFT JOIN
    // keeps a rule whose query code row is gone, with a Null ProcName.
    const SqlResultSet rules = QuerySqlite(
        sms,
        QStringLiteral("SELECT r.Enabled, r.Phones, r.QryParam, c.QryCode, c.ProcName FROM "
                       "sms_SetSendRule r LEFT JOIN sms_QueryCode_Set c ON c.CodeId = r.CodeId "
                       "WHERE r.RuleId = ?"),
        {ruleId});
    if (rules.Rows.isEmpty()) return QStringLiteral("the rule is gone");
    const QVariantList& rule = rules.Rows[0];
    if (VarToInt(rule[0]) == 0) return QStringLiteral("the rule is disabled");
    const QString code = VarToStr(rule[3]);
    const QString procedure = VarToStr(rule[4]).trimmed();
    // A Null ProcName from the LEFT JOIN trims to "", so a rule without its query code stops here.
    if (procedure.isEmpty()) return QStringLiteral("the rule's query code is gone");
    const QString queryDb = CurrentQueryDbName(context.Store());
    if (queryDb.isEmpty()) return QStringLiteral("no query database is set");

    // The rule's QryParam is the call's only argument. The report is then read back as the text of
    // that same argument 0 after the call.
    ProcedureCall call({VarToStr(rule[2])});
    context.Engine().Erp(queryDb).Procedures().Call(procedure, call);
    const QString text = call.TextArgument(0);
    if (text.isEmpty()) return QStringLiteral("the report is empty");

    TSendOrder order;
    order.Content = text;
    order.Kind = QStringLiteral("timer");
    // ParseReceivers fills order.Mobiles without repeats, or leaves it empty and returns its
    // refusal.
    if (QString refusal = ParseReceivers(VarToStr(rule[1]), order.Mobiles); !refusal.isEmpty())
        return refusal;
    // The send is charged to the server's own account sign-in, not to any client session.
    const auto signedIn = ServerAccountSignIn(context);
    if (!signedIn) return NotSignedInText();
    if (QString refusal = ChargeAndSend(context, *signedIn, order); !refusal.isEmpty())
        return refusal;
    // Reached only after ChargeAndSend succeeded, so no log row exists for a refused send. QryCode
    // and the report text are stored with an empty Content.
    for (const QString& mobile : order.Mobiles) {
        ExecuteSqlite(
            sms,
            QStringLiteral("INSERT INTO Sms_ReceiveLog (PhoneNo, RecSTime, Content, State, "
                           "SmsType, QryCode, Response) VALUES (?, ?, '', ?, ?, ?, ?)"),
            {mobile, nowText, kAnsweredState, kTimerSmsType, code, text});
    }
    return {};
}

}  // namespace

TPlanRunResult RunSendPlans(TServerContext& context) {
    sqlite3* sms = context.Engine().Sms().Handle();
    const QDateTime now = ToQDateTime(context.Now());
    const QString nowText = PlanTimeText(now);
    const SqlResultSet due = QuerySqlite(
        sms,
        QStringLiteral("SELECT PlanId, RuleId, PlanTime FROM Sms_SendPlan WHERE State = 0 AND "
                       "PlanTime <= ? ORDER BY RuleId, PlanTime, PlanId"),
        {nowText});
    TPlanRunResult result;
    // Marks one plan row by its PlanId; used for both outcomes below.
    const auto mark = [sms](const QVariant& planId, int state) {
        ExecuteSqlite(sms, QStringLiteral("UPDATE Sms_SendPlan SET State = ? WHERE PlanId = ?"),
                      {state, planId});
    };
    for (int i = 0; i < due.Rows.size(); ++i) {
        const QVariantList& row = due.Rows[i];
        const qint64 ruleId = row[1].toLongLong();
        // The rows are ordered by RuleId first, so a row is its rule's latest due row when it is
        // the last row or the next row has another RuleId. Example: plans 11 and 12 of rule 7,
        // then plan 13 of rule 9: 11 is missed, 12 and 13 are sent.
        const bool latest = i + 1 == due.Rows.size() || due.Rows[i + 1][1].toLongLong() != ruleId;
        if (!latest) {
            mark(row[0], kPlanMissed);
            ++result.Missed;
            continue;
        }
        QString refusal;
        // Any std::exception from SendRule, such as a failing procedure call, becomes the refusal
        // text, so one rule cannot end the pass for the rules after it.
        try {
            refusal = SendRule(context, ruleId, nowText);
        } catch (const std::exception& error) {
            refusal = QString::fromUtf8(error.what());
        }
        if (!refusal.isEmpty()) {
            mark(row[0], kPlanMissed);
            ++result.Missed;
            context.Log().Write(
                QStringLiteral("report rule %1 not sent: %2").arg(ruleId).arg(refusal));
            continue;
        }
        mark(row[0], kPlanSent);
        // CurrSend takes the row's own PlanTime, not the time of the pass.
        ExecuteSqlite(sms,
                      QStringLiteral("UPDATE sms_SetSendRule SET SendCount = SendCount + 1, "
                                     "CurrSend = ? WHERE RuleId = ?"),
                      {row[2], ruleId});
        ++result.Sent;
    }
    // Runs after every due row was marked, so the rebuild sees the rows already handled.
    RebuildSendPlans(sms, 0, now);
    return result;
}

void RegisterReportSendTestControls(TTestControls& controls, TServerContext& context) {
    // The arguments are ignored; the answer gives the counts of this one pass.
    controls.Register(QStringLiteral("run-plans"), [&context](const QJsonObject&) {
        const TPlanRunResult result = RunSendPlans(context);
        return QJsonObject{{QStringLiteral("sent"), result.Sent},
                           {QStringLiteral("missed"), result.Missed}};
    });
}

}  // namespace yb
