/*
 * Serves an account's surveys over the relay. Each method first resolves the session's account,
 * refuses a survey the account does not own or one that is finished, and then reads or writes the
 * Survey and SurveyReply tables of the rules store. A survey's SP code and reply number derive
 * from its row id, so AddSurvey inserts the row first and then writes both codes.
 * RecordSurveyReply books replies under a normalized key, and the result and mobile queries group
 * on that same key, so any key a caller looks up must pass through the same normalization. The
 * test control books a reply the way a phone's message would, finding the survey by its id or by
 * either of its codes.
 */
#include "server/core/SurveyMethods.h"

#include "platform/win/Variants.h"
#include "server/core/RelayService.h"
#include "server/core/RulesStore.h"
#include "server/core/ServerContext.h"
#include "server/core/ServerError.h"
#include "server/core/TestControls.h"
#include "server/sql/SqliteConnection.h"

#include <QJsonValue>

namespace yb {

namespace {

// Refusal text for a survey that does not exist or is not the session account's; the result and
// mobile queries use it too.
QString NoSurveyText() {
    return QStringLiteral("该调查不存在！");
}

// Refusal text for a change to a survey whose Finished flag is set.
QString FinishedText() {
    return QStringLiteral("该调查已结束，不能修改！");
}

// The answer a reply stands for: case, blanks and the width a phone's input method typed the
// letter in make no difference ("Ｂ" is b).
QString SurveyKey(const QString& text) {
    // Normalization runs before trimming and lowering, so a reply of only blanks ends up empty and
    // RecordSurveyReply books nothing for it.
    return text.normalized(QString::NormalizationForm_KC).trimmed().toLower();
}

// The state of one of the account's surveys.
enum class TSurveyState { Missing, Open, Finished };

// Filters on both id and account, so another account's survey reads as Missing and cannot be
// changed or read through these methods.
TSurveyState StateOf(const TRulesStore& store, qint64 account, int surveyId) {
    const SqlResultSet rows =
        store.Query(QStringLiteral("SELECT Finished FROM Survey WHERE Id = ? AND AccountId = ?"),
                    {surveyId, account});
    if (rows.Rows.isEmpty()) return TSurveyState::Missing;
    // Finished is read through VarToBool, so any stored value it takes as true counts as finished.
    return VarToBool(rows.Rows[0][0]) ? TSurveyState::Finished : TSurveyState::Open;
}

// Whether the survey can still change; the refusal's text otherwise.
bool CheckOpen(const TRulesStore& store, qint64 account, int surveyId, QString& LastError) {
    // Only Open passes; Missing and Finished each leave their own text in LastError and answer
    // false.
    switch (StateOf(store, account, surveyId)) {
        case TSurveyState::Missing:
            LastError = NoSurveyText();
            return false;
        case TSurveyState::Finished:
            LastError = FinishedText();
            return false;
        case TSurveyState::Open:
            break;
    }
    return true;
}

// Callers pass trimmed text, so a title of blanks counts as empty. The title is checked first, so
// when both texts are empty only the title's refusal is reported.
bool CheckTexts(const QString& title, const QString& content, QString& LastError) {
    if (title.isEmpty()) {
        LastError = QStringLiteral("调查标题必须填写！");
        return false;
    }
    if (content.isEmpty()) {
        LastError = QStringLiteral("调查内容必须填写！");
        return false;
    }
    return true;
}

}  // namespace

// The width of 4 is a minimum, zero-padded after the leading 9: id 7 gives "90007" and id 12345
// gives "912345".
QString SurveySPCode(qint64 surveyId) {
    return QStringLiteral("9%1").arg(surveyId, 4, 10, QLatin1Char('0'));
}

QString SurveyReplyNumber(qint64 surveyId) {
    // Id 7 gives "10657001" followed by "90007", that is "1065700190007".
    return QLatin1String(SurveyServiceNumber) + SurveySPCode(surveyId);
}

qint64 AddSurvey(sqlite3* db, qint64 account, const QString& title, const QString& content,
                 double createTime) {
    // The codes need the new row's id, so the row is inserted first without them.
    ExecuteSqlite(db,
                  QStringLiteral("INSERT INTO Survey (AccountId, Title, Content, CreateTime) "
                                 "VALUES (?, ?, ?, ?)"),
                  {account, title, content, createTime});
    // sqlite3_last_insert_rowid reads the connection's most recent insert, so nothing may insert
    // on this connection between the two statements.
    const qint64 id = sqlite3_last_insert_rowid(db);
    ExecuteSqlite(db, QStringLiteral("UPDATE Survey SET SPCode = ?, SPCode2 = ? WHERE Id = ?"),
                  {SurveySPCode(id), SurveyReplyNumber(id), id});
    return id;
}

bool RecordSurveyReply(sqlite3* db, qint64 surveyId, const QString& mobile, const QString& text,
                       double replyTime) {
    const QString key = SurveyKey(text);
    // A reply that is empty after normalization is not booked.
    if (key.isEmpty()) return false;
    // Selecting from Survey makes the insert conditional: a missing or finished survey yields no
    // row, so nothing is written and no error is raised.
    ExecuteSqlite(db,
                  QStringLiteral("INSERT INTO SurveyReply (SurveyId, Mobile, Key, ReplyTime) "
                                 "SELECT Id, ?, ?, ? FROM Survey WHERE Id = ? AND Finished = 0"),
                  {mobile.trimmed(), key, replyTime, surveyId});
    // sqlite3_changes counts the rows of the last statement, so this is true only when the reply
    // row was inserted.
    return sqlite3_changes(db) > 0;
}

namespace {

bool YBGetInvestigates(TServerContext& context, const TRulesStoreOnDemand& store, QVariant& Data,
                       QString& LastError) {
    const qint64 account = SessionAccount(context, LastError);
    // Zero means the session has no account; the method refuses without touching the store.
    if (account == 0) return false;
    const SqlResultSet rows = store->Query(
        QStringLiteral("SELECT Id, Title, Content, SPCode, SPCode2, Finished FROM Survey "
                       "WHERE AccountId = ? ORDER BY Id"),
        {account});
    QList<QVariantList> packetRows;
    for (const QVariantList& row : rows.Rows)
        packetRows.append({row[0], row[1], row[2], row[3], row[4], VarToBool(row[5])});
    Data = RowsToPacket({{QStringLiteral("Id"), ftInteger},
                         {QStringLiteral("Title"), ftString},
                         {QStringLiteral("Content"), ftString},
                         {QStringLiteral("SPCode"), ftString},
                         {QStringLiteral("SPCode2"), ftString},
                         {QStringLiteral("Finished"), ftBoolean}},
                        packetRows);
    return true;
}

// The survey gets its SP code from its id, in the same transaction.
bool YBInvestigateApply(TServerContext& context, const TRulesStoreOnDemand& store,
                        const QString& Title, const QString& Content, QString& LastError) {
    const qint64 account = SessionAccount(context, LastError);
    if (account == 0) return false;
    // The texts are trimmed for the check and again for the insert, so the stored title and
    // content never carry outer blanks.
    if (!CheckTexts(Title.trimmed(), Content.trimmed(), LastError)) return false;
    // The transaction holds both AddSurvey's insert and its code update, so the survey is
    // committed together with its codes.
    SqliteTransaction transaction(store->Handle());
    AddSurvey(store->Handle(), account, Title.trimmed(), Content.trimmed(),
              RulesNow(context).Value);
    transaction.Commit();
    return true;
}

bool YBInvestigateModify(TServerContext& context, const TRulesStoreOnDemand& store,
                         int InvestigateId, const QString& Title, const QString& Content,
                         bool RemoveResult, QString& LastError) {
    const qint64 account = SessionAccount(context, LastError);
    if (account == 0) return false;
    // Ownership and openness are checked before the texts, so a finished survey is refused with
    // its own text even when the new title is empty.
    if (!CheckOpen(*store, account, InvestigateId, LastError)) return false;
    if (!CheckTexts(Title.trimmed(), Content.trimmed(), LastError)) return false;
    SqliteTransaction transaction(store->Handle());
    // Filters on Id only; CheckOpen above has already tied the id to the session's account.
    store->Execute(QStringLiteral("UPDATE Survey SET Title = ?, Content = ? WHERE Id = ?"),
                   {Title.trimmed(), Content.trimmed(), InvestigateId});
    if (RemoveResult) {
        // The replies are deleted in the same transaction, so the deletion is committed together
        // with the new texts.
        store->Execute(QStringLiteral("DELETE FROM SurveyReply WHERE SurveyId = ?"),
                       {InvestigateId});
    }
    transaction.Commit();
    return true;
}

// A finished survey takes no more replies; its results stay.
bool YBInvestigateFinish(TServerContext& context, const TRulesStoreOnDemand& store,
                         int InvestigateId, QString& LastError) {
    const qint64 account = SessionAccount(context, LastError);
    if (account == 0) return false;
    // Finishing a survey that is already finished is refused here with the finished text.
    if (!CheckOpen(*store, account, InvestigateId, LastError)) return false;
    store->Execute(QStringLiteral("UPDATE Survey SET Finished = 1 WHERE Id = ?"), {InvestigateId});
    return true;
}

bool YBInvestigateResult(TServerContext& context, const TRulesStoreOnDemand& store,
                         int InvestigateId, QVariant& Data, QString& LastError) {
    const qint64 account = SessionAccount(context, LastError);
    if (account == 0) return false;
    // Only a missing survey is refused; the results of open and finished surveys can both be read.
    if (StateOf(*store, account, InvestigateId) == TSurveyState::Missing) {
        LastError = NoSurveyText();
        return false;
    }
    // COUNT(*) counts reply rows, so a phone that replied twice with one key counts twice; the
    // keys come out in sorted order.
    const SqlResultSet rows =
        store->Query(QStringLiteral("SELECT Key, COUNT(*) FROM SurveyReply WHERE SurveyId = ? "
                                    "GROUP BY Key ORDER BY Key"),
                     {InvestigateId});
    QList<QVariantList> packetRows;
    for (const QVariantList& row : rows.Rows)
        packetRows.append({row[0], VarToInt(row[1])});
    Data = RowsToPacket({{QStringLiteral("Key"), ftString}, {QStringLiteral("Count"), ftInteger}},
                        packetRows);
    return true;
}

// Each phone once, in the order of their first reply with the key.
bool YBInvestigateGetMobiles(TServerContext& context, const TRulesStoreOnDemand& store,
                             int InvestigateId, const QString& Key, QVariant& Data,
                             QString& LastError) {
    const qint64 account = SessionAccount(context, LastError);
    if (account == 0) return false;
    if (StateOf(*store, account, InvestigateId) == TSurveyState::Missing) {
        LastError = NoSurveyText();
        return false;
    }
    // The key is normalized with SurveyKey, as booked keys were, so "Ｂ" or " B " finds the replies
    // stored under "b".
    const SqlResultSet rows =
        store->Query(QStringLiteral("SELECT Mobile FROM SurveyReply WHERE SurveyId = ? AND Key = ? "
                                    "GROUP BY Mobile ORDER BY MIN(Id)"),
                     {InvestigateId, SurveyKey(Key)});
    Data = RowsToPacket({{QStringLiteral("Mobile"), ftString}}, rows.Rows);
    return true;
}

}  // namespace

void RegisterSurveyMethods(TRelayHandlers& handlers, TServerContext& context) {
    // One on-demand store is shared by every bound method.
    const TRulesStoreOnDemand store = RulesStoreOnDemand(context);

    const TRelayBinder bind(context, store);
    bind(handlers.YBGetInvestigates, YBGetInvestigates);
    bind(handlers.YBInvestigateApply, YBInvestigateApply);
    bind(handlers.YBInvestigateModify, YBInvestigateModify);
    bind(handlers.YBInvestigateFinish, YBInvestigateFinish);
    bind(handlers.YBInvestigateResult, YBInvestigateResult);
    bind(handlers.YBInvestigateGetMobiles, YBInvestigateGetMobiles);
}

void RegisterSurveyTestControls(TTestControls& controls, TServerContext& context) {
    const TRulesStoreOnDemand store = RulesStoreOnDemand(context);
    // The command captures the context by reference, so the context must outlive the controls.
    controls.Register(QStringLiteral("survey-reply"), [&context, store](const QJsonObject& args) {
        // toInteger answers 0 for a missing or non-integer id, and a zero id falls back to the
        // code lookup.
        qint64 id = args.value(QLatin1String("investigateId")).toInteger();
        if (id == 0) {
            const QString code = args.value(QLatin1String("spCode")).toString().trimmed();
            const SqlResultSet rows = store->Query(
                QStringLiteral("SELECT Id FROM Survey WHERE ?1 <> '' AND (SPCode = ?1 OR "
                               "SPCode2 = ?1)"),
                {code});
            if (!rows.Rows.isEmpty()) id = VarToInt64(rows.Rows[0][0]);
        }
        // An id given directly is checked as well, so an unknown survey raises instead of
        // answering recorded false. A finished survey is not refused here and answers false.
        if (id == 0 ||
            store->Query(QStringLiteral("SELECT 1 FROM Survey WHERE Id = ?"), {id}).Rows.isEmpty())
            throw EServerError(QStringLiteral("Unknown survey"));
        const QJsonValue mobile = args.value(QLatin1String("mobile"));
        const QJsonValue text = args.value(QLatin1String("text"));
        if (!mobile.isString() || !text.isString())
            throw EServerError(QStringLiteral("Arguments mobile and text are required"));
        // The reply time comes from RulesNow, the same clock that AddSurvey's callers use.
        const bool recorded = RecordSurveyReply(store->Handle(), id, mobile.toString(),
                                                text.toString(), RulesNow(context).Value);
        return QJsonObject{{QStringLiteral("recorded"), recorded}};
    });
}

}  // namespace yb
