/*
 * Binds the relay methods for an account's signatures and for the public template lists. The
 * signature methods first require a signed-in session and tie every statement to that account, so
 * another account's signature id acts as a missing one. The template methods read shared tables
 * without a session check.
 */
#include "server/core/SignTemplateMethods.h"

#include "server/core/MethodSupport.h"
#include "server/core/RelayService.h"
#include "server/core/ServerContext.h"
#include "server/sql/SqliteConnection.h"

namespace yb {

namespace {

// Returns the refusal text, or empty text when the sign passes. Callers trim first, so all-blank
// input is refused as empty. The 100 limit counts UTF-16 code units.
QString CheckSign(const QString& sign) {
    if (sign.isEmpty()) return QStringLiteral("签名不能为空！");
    if (sign.size() > 100) return QStringLiteral("签名不能超过100个字！");
    return {};
}

QString MissingSignText() {
    return QStringLiteral("签名不存在！");
}

bool YBGetSigns(TServerContext& context, QVariant& Data, QString& LastError) {
    const auto signedIn = RequireSignIn(context, LastError);
    if (!signedIn) return false;
    // Only the signed-in account's signs, in Id order.
    Data =
        QueryPacket(context.Store().Handle(),
                    {{QStringLiteral("Id"), SqlFieldType::Integer},
                     {QStringLiteral("Sign"), SqlFieldType::Text}},
                    QStringLiteral("SELECT Id, Sign FROM SmsSign WHERE AccountId = ? ORDER BY Id"),
                    {signedIn->Account.Id});
    return true;
}

bool YBAddSign(TServerContext& context, const QString& Sign, int& Id, QString& LastError) {
    const auto signedIn = RequireSignIn(context, LastError);
    if (!signedIn) return false;
    // LastError is overwritten here even on success, where it becomes empty.
    LastError = CheckSign(Sign.trimmed());
    if (!LastError.isEmpty()) return false;
    sqlite3* db = context.Store().Handle();
    ExecuteSqlite(db, QStringLiteral("INSERT INTO SmsSign (AccountId, Sign) VALUES (?, ?)"),
                  {signedIn->Account.Id, Sign.trimmed()});
    // The new row's rowid is the id handed back.
    Id = ToRelayInt(sqlite3_last_insert_rowid(db));
    return true;
}

bool YBModifySign(TServerContext& context, int Id, const QString& Sign, QString& LastError) {
    const auto signedIn = RequireSignIn(context, LastError);
    if (!signedIn) return false;
    LastError = CheckSign(Sign.trimmed());
    if (!LastError.isEmpty()) return false;
    sqlite3* db = context.Store().Handle();
    // The AccountId condition makes another account's id change no row; the missing-sign text is
    // passed to RowChanged for that case.
    ExecuteSqlite(db, QStringLiteral("UPDATE SmsSign SET Sign = ? WHERE Id = ? AND AccountId = ?"),
                  {Sign.trimmed(), Id, signedIn->Account.Id});
    return RowChanged(db, MissingSignText(), LastError);
}

bool YBDeleteSign(TServerContext& context, int Id, QString& LastError) {
    const auto signedIn = RequireSignIn(context, LastError);
    if (!signedIn) return false;
    sqlite3* db = context.Store().Handle();
    ExecuteSqlite(db, QStringLiteral("DELETE FROM SmsSign WHERE Id = ? AND AccountId = ?"),
                  {Id, signedIn->Account.Id});
    return RowChanged(db, MissingSignText(), LastError);
}

// LastError is left untouched, and this call always returns true.
bool YBGetPublicTemplateTypes(TServerContext& context, QVariant& Data, QString&) {
    Data = QueryPacket(context.Store().Handle(),
                       {{QStringLiteral("Id"), SqlFieldType::Integer},
                        {QStringLiteral("Name"), SqlFieldType::Text}},
                       QStringLiteral("SELECT Id, Name FROM PublicTemplateType ORDER BY Id"));
    return true;
}

// An unknown TypeId gives an empty packet rather than an error.
bool YBGetPublicTemplates(TServerContext& context, int TypeId, QVariant& Data, QString&) {
    Data = QueryPacket(
        context.Store().Handle(),
        {{QStringLiteral("Id"), SqlFieldType::Integer},
         {QStringLiteral("Content"), SqlFieldType::Text}},
        QStringLiteral("SELECT Id, Content FROM PublicTemplate WHERE TypeId = ? ORDER BY Id"),
        {TypeId});
    return true;
}

}  // namespace

// Each bind attaches one function to its relay slot; all six are bound with this context.
void RegisterSignTemplateMethods(TRelayHandlers& handlers, TServerContext& context) {
    const TRelayBinder bind(context);
    bind(handlers.YBGetSigns, YBGetSigns);
    bind(handlers.YBAddSign, YBAddSign);
    bind(handlers.YBModifySign, YBModifySign);
    bind(handlers.YBDeleteSign, YBDeleteSign);
    bind(handlers.YBGetPublicTemplateTypes, YBGetPublicTemplateTypes);
    bind(handlers.YBGetPublicTemplates, YBGetPublicTemplates);
}

}  // namespace yb
