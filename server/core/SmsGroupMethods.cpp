/*
 * Implements the relay methods on an account's SMS groups, their members and messages, and the
 * group send. Each group method passes through SignedInGroup, and the account-wide ones through
 * RequireSignIn, so another account's group id reads as unknown; after that, the SQL addresses the
 * group by its own id. A send collects the enabled members' mobiles, may prefix the group name,
 * charges and sends through ChargeAndSend, and only then records the message.
 * RegisterSmsGroupMethods binds the functions to their handler slots.
 */
#include "server/core/SmsGroupMethods.h"

#include "server/core/Gateway.h"
#include "server/core/MethodSupport.h"
#include "server/core/RelayService.h"
#include "server/core/SendMethods.h"
#include "server/core/ServerContext.h"
#include "server/sql/SqliteConnection.h"

namespace yb {

// Pads the id to five digits after the fixed prefix: id 42 gives 10657600042. An id above 99999 is
// not cut, so the code just grows longer.
QString GroupSpCode(qint64 groupId) {
    return QStringLiteral("106576%1").arg(groupId, 5, 10, QLatin1Char('0'));
}

namespace {

// One SmsGroup row as read; Enabled and GroupNameSend are stored as integers, nonzero meaning set.
struct TSmsGroup {
    qint64 Id = 0;
    QString Name;
    QString SPCode;
    bool Enabled = false;
    bool GroupNameSend = false;
};

// The group of the signed-in account; none for another account's or a missing group.
std::optional<TSmsGroup> FindGroup(TServerContext& context, const TSignedIn& signedIn,
                                   qint64 groupId) {
    // Both the id and the signed-in account must match, so another account's group looks the same
    // as a missing one.
    const SqlResultSet rows = QuerySqlite(
        context.Store().Handle(),
        QStringLiteral("SELECT Id, GroupName, SPCode, Enabled, GroupNameSend FROM SmsGroup "
                       "WHERE Id = ? AND AccountId = ?"),
        {groupId, signedIn.Account.Id});
    if (rows.Rows.isEmpty()) return std::nullopt;
    const QVariantList& r = rows.Rows[0];
    return TSmsGroup{r[0].toLongLong(), r[1].toString(), r[2].toString(), r[3].toLongLong() != 0,
                     r[4].toLongLong() != 0};
}

QString UnknownGroupText() {
    return QStringLiteral("电网不存在！");
}

// The 20 limit counts UTF-16 code units of the trimmed name; empty text means the name passes.
QString CheckGroupName(const QString& name) {
    if (name.isEmpty()) return QStringLiteral("电网名称不能空！");
    if (name.size() > 20) return QStringLiteral("电网名称不能超过20个字！");
    return {};
}

QString MissingMemberText() {
    return QStringLiteral("电网成员不存在！");
}

// The checks of a member's mobile: valid, and no other member of the group has it; "" when
// they pass. A new member is `memberId` 0.
QString CheckMemberMobile(sqlite3* db, qint64 groupId, qint64 memberId, const QString& mobile) {
    // The gateway's mobile check runs first, so an invalid number never reaches the query.
    const QString invalid = GatewayMobileError(mobile);
    if (!invalid.isEmpty()) return invalid;
    // Id <> memberId leaves out the member being modified, so keeping its own number passes. With
    // 0 for a new member, every existing row of the group takes part.
    if (!QuerySqlite(db,
                     QStringLiteral("SELECT 1 FROM SmsGroupMember WHERE GroupId = ? AND "
                                    "Mobile = ? AND Id <> ?"),
                     {groupId, mobile, memberId})
             .Rows.isEmpty())
        return QStringLiteral("手机号码%1已经是电网成员！").arg(mobile);
    return {};
}

// The members packet carries these two flags as the texts True and False rather than as booleans.
QString BoolText(const QVariant& value) {
    return value.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
}

// Looks up the session and the group, or fills LastError and answers none.
std::optional<std::pair<TSignedIn, TSmsGroup>> SignedInGroup(TServerContext& context,
                                                             qint64 groupId, QString& LastError) {
    const auto signedIn = RequireSignIn(context, LastError);
    if (!signedIn) return std::nullopt;
    const auto found = FindGroup(context, *signedIn, groupId);
    if (!found) {
        LastError = UnknownGroupText();
        return std::nullopt;
    }
    // Both parts are returned as copies, so callers don't need to query the group again.
    return std::pair{*signedIn, *found};
}

bool YBUserGroupInfo(TServerContext& context, QVariant& Data, QString& LastError) {
    const auto signedIn = RequireSignIn(context, LastError);
    if (!signedIn) return false;
    // Every group of the account, enabled or not, in Id order.
    Data = QueryPacket(
        context.Store().Handle(),
        {{QStringLiteral("Id"), SqlFieldType::Integer},
         {QStringLiteral("GroupName"), SqlFieldType::Text},
         {QStringLiteral("SPCode"), SqlFieldType::Text},
         {QStringLiteral("Enabled"), SqlFieldType::Boolean},
         {QStringLiteral("GroupNameSend"), SqlFieldType::Boolean}},
        QStringLiteral("SELECT Id, GroupName, SPCode, Enabled, GroupNameSend FROM SmsGroup "
                       "WHERE AccountId = ? ORDER BY Id"),
        {signedIn->Account.Id});
    return true;
}

bool YBUserGroupApply(TServerContext& context, const QString& GroupName, int& GroupId,
                      QString& GroupSPCode, QString& LastError) {
    const auto signedIn = RequireSignIn(context, LastError);
    if (!signedIn) return false;
    // The trimmed name is both the one checked and the one stored.
    const QString name = GroupName.trimmed();
    LastError = CheckGroupName(name);
    if (!LastError.isEmpty()) return false;
    sqlite3* db = context.Store().Handle();
    // The SPCode comes from the rowid, which is known only after the insert, so the insert and the
    // code update are committed together by one Commit.
    SqliteTransaction transaction(db);
    ExecuteSqlite(db,
                  QStringLiteral("INSERT INTO SmsGroup (AccountId, GroupName, CreateTime) "
                                 "VALUES (?, ?, ?)"),
                  {signedIn->Account.Id, name, context.Now().Value});
    // The id is read right after the insert, before any other statement runs on this handle.
    const qint64 id = sqlite3_last_insert_rowid(db);
    ExecuteSqlite(db, QStringLiteral("UPDATE SmsGroup SET SPCode = ? WHERE Id = ?"),
                  {GroupSpCode(id), id});
    transaction.Commit();
    // The same code is computed again for the reply rather than read back.
    GroupId = ToRelayInt(id);
    GroupSPCode = GroupSpCode(id);
    context.Log().Write(QStringLiteral("SMS group %1 applied").arg(id));
    return true;
}

bool YBUserGroupModify(TServerContext& context, int UserGroupId, const QString& GroupName,
                       QString& LastError) {
    const auto found = SignedInGroup(context, UserGroupId, LastError);
    if (!found) return false;
    const QString name = GroupName.trimmed();
    LastError = CheckGroupName(name);
    if (!LastError.isEmpty()) return false;
    // SignedInGroup has already checked that the group exists, so the update needs no changed-row
    // check.
    ExecuteSqlite(context.Store().Handle(),
                  QStringLiteral("UPDATE SmsGroup SET GroupName = ? WHERE Id = ?"),
                  {name, found->second.Id});
    return true;
}

bool YBUserGroupDisable(TServerContext& context, int GroupId, QString& LastError) {
    const auto found = SignedInGroup(context, GroupId, LastError);
    if (!found) return false;
    // Disabling keeps the members and messages; in this file, only YBUserGroupSend looks at
    // Enabled.
    ExecuteSqlite(context.Store().Handle(),
                  QStringLiteral("UPDATE SmsGroup SET Enabled = 0 WHERE Id = ?"),
                  {found->second.Id});
    return true;
}

bool YBUserGroupEnable(TServerContext& context, QString& SPCode, int GroupId, QString& LastError) {
    const auto found = SignedInGroup(context, GroupId, LastError);
    if (!found) return false;
    ExecuteSqlite(context.Store().Handle(),
                  QStringLiteral("UPDATE SmsGroup SET Enabled = 1 WHERE Id = ?"),
                  {found->second.Id});
    // The code returned is the one read before the update; enabling doesn't change it.
    SPCode = found->second.SPCode;
    return true;
}

bool YBGetUserGroupSPCode(TServerContext& context, int GroupId, QString& SPCode,
                          QString& LastError) {
    const auto found = SignedInGroup(context, GroupId, LastError);
    if (!found) return false;
    SPCode = found->second.SPCode;
    return true;
}

bool ybUserGroupSetGroupNameSend(TServerContext& context, int GroupId, bool Send,
                                 QString& LastError) {
    const auto found = SignedInGroup(context, GroupId, LastError);
    if (!found) return false;
    // This flag decides, in YBUserGroupSend, whether the group name prefixes the content.
    ExecuteSqlite(context.Store().Handle(),
                  QStringLiteral("UPDATE SmsGroup SET GroupNameSend = ? WHERE Id = ?"),
                  {Send, found->second.Id});
    return true;
}

bool YBUserGroupGetMembers(TServerContext& context, int GroupId, QVariant& Data,
                           QString& LastError) {
    const auto found = SignedInGroup(context, GroupId, LastError);
    if (!found) return false;
    const SqlResultSet rows = QuerySqlite(
        context.Store().Handle(),
        QStringLiteral("SELECT Id, Name, Mobile, AllowSend, Enabled FROM SmsGroupMember "
                       "WHERE GroupId = ? ORDER BY Id"),
        {found->second.Id});
    // Rows are copied by hand so that AllowSend and Enabled can go out as text.
    QList<QVariantList> data;
    for (const QVariantList& r : rows.Rows)
        data.append({r[0], r[1], r[2], BoolText(r[3]), BoolText(r[4])});
    Data = BuildPacket({{QStringLiteral("Id"), SqlFieldType::Integer},
                        {QStringLiteral("Name"), SqlFieldType::Text},
                        {QStringLiteral("Mobile"), SqlFieldType::Text},
                        {QStringLiteral("AllowSend"), SqlFieldType::Text},
                        {QStringLiteral("Enabled"), SqlFieldType::Text}},
                       data);
    return true;
}

bool YBUserGroupAddMember(TServerContext& context, int GroupId, const QString& MemberName,
                          const QString& MemberMobile, int& MemberId, QString& LastError) {
    const auto found = SignedInGroup(context, GroupId, LastError);
    if (!found) return false;
    // The mobile is trimmed before the check and stored trimmed. The name is trimmed but not
    // checked, so an empty name is accepted.
    const QString mobile = MemberMobile.trimmed();
    sqlite3* db = context.Store().Handle();
    LastError = CheckMemberMobile(db, found->second.Id, 0, mobile);
    if (!LastError.isEmpty()) return false;
    ExecuteSqlite(db,
                  QStringLiteral("INSERT INTO SmsGroupMember (GroupId, Name, Mobile) VALUES "
                                 "(?, ?, ?)"),
                  {found->second.Id, MemberName.trimmed(), mobile});
    MemberId = ToRelayInt(sqlite3_last_insert_rowid(db));
    return true;
}

bool YBUserGroupModifyMember(TServerContext& context, int GroupId, int MemberId,
                             const QString& MemberName, const QString& MemberMobile, bool AllowSend,
                             QString& LastError) {
    const auto found = SignedInGroup(context, GroupId, LastError);
    if (!found) return false;
    const QString mobile = MemberMobile.trimmed();
    sqlite3* db = context.Store().Handle();
    LastError = CheckMemberMobile(db, found->second.Id, MemberId, mobile);
    if (!LastError.isEmpty()) return false;
    // A member id of another group fails the GroupId condition, changes no row and so counts as
    // missing.
    ExecuteSqlite(db,
                  QStringLiteral("UPDATE SmsGroupMember SET Name = ?, Mobile = ?, AllowSend "
                                 "= ? WHERE Id = ? AND GroupId = ?"),
                  {MemberName.trimmed(), mobile, AllowSend, MemberId, found->second.Id});
    return RowChanged(db, MissingMemberText(), LastError);
}

bool YBUserGroupDeleteMember(TServerContext& context, int GroupId, int MemberId,
                             QString& LastError) {
    const auto found = SignedInGroup(context, GroupId, LastError);
    if (!found) return false;
    sqlite3* db = context.Store().Handle();
    // The GroupId condition stops a member of another group from being deleted through this group.
    ExecuteSqlite(db, QStringLiteral("DELETE FROM SmsGroupMember WHERE Id = ? AND GroupId = ?"),
                  {MemberId, found->second.Id});
    return RowChanged(db, MissingMemberText(), LastError);
}

// Messages of whole days: from the begin date's midnight to the end of the end date.
bool YBUserGroupGetMessages(TServerContext& context, int GroupId, TDateTime BeginDate,
                            TDateTime EndDate, QVariant& Data, QString& LastError) {
    const auto found = SignedInGroup(context, GroupId, LastError);
    if (!found) return false;
    // The upper bound is the midnight after the end date and is excluded, so the whole end date
    // counts whatever time EndDate carries. Messages with equal times are ordered by Id.
    Data = QueryPacket(
        context.Store().Handle(),
        {{QStringLiteral("MsgTime"), SqlFieldType::DateTime},
         {QStringLiteral("SendName"), SqlFieldType::Text},
         {QStringLiteral("Content"), SqlFieldType::Text}},
        QStringLiteral("SELECT MsgTime, SendName, Content FROM SmsGroupMessage WHERE GroupId "
                       "= ? AND MsgTime >= ? AND MsgTime < ? ORDER BY MsgTime, Id"),
        {found->second.Id, DateOf(BeginDate).Value, DateOf(EndDate).Value + 1});
    return true;
}

bool YBUserGroupSend(TServerContext& context, int UserGroupId, const QString& Content,
                     QString& LastError) {
    const auto found = SignedInGroup(context, UserGroupId, LastError);
    if (!found) return false;
    const auto& [signedIn, smsGroup] = *found;
    // A disabled group is refused before any member is read.
    if (!smsGroup.Enabled) {
        LastError = QStringLiteral("电网已停用，不能发送短信");
        return false;
    }
    // The order starts with no mobiles and the caller's content, and carries the group's SPCode.
    TSendOrder order{{}, Content, QStringLiteral("group"), smsGroup.SPCode};
    // Only enabled members receive, in Id order; AllowSend plays no part in who receives.
    for (const QVariantList& r :
         QuerySqlite(context.Store().Handle(),
                     QStringLiteral("SELECT Mobile FROM SmsGroupMember WHERE GroupId = ? AND "
                                    "Enabled <> 0 ORDER BY Id"),
                     {smsGroup.Id})
             .Rows)
        order.Mobiles.append(r[0].toString());
    // Blank content with no members is not refused here; it goes on to ChargeAndSend with no
    // mobiles.
    if (order.Mobiles.isEmpty() && !Content.trimmed().isEmpty()) {
        LastError = QStringLiteral("电网没有成员，不能发送短信！");
        return false;
    }
    // The prefix wraps the untrimmed content: name Ops and content Hi give 【Ops】Hi.
    if (smsGroup.GroupNameSend && !Content.trimmed().isEmpty())
        order.Content = QStringLiteral("【%1】%2").arg(smsGroup.Name, Content);
    // A non-empty text from ChargeAndSend is the refusal, passed on as LastError.
    LastError = ChargeAndSend(context, signedIn, order);
    if (!LastError.isEmpty()) return false;
    // The message is recorded only after a send that succeeded, with the prefixed content, the
    // operator's name as sender and the server clock's time.
    ExecuteSqlite(context.Store().Handle(),
                  QStringLiteral("INSERT INTO SmsGroupMessage (GroupId, MsgTime, SendName, "
                                 "Content) VALUES (?, ?, ?, ?)"),
                  {smsGroup.Id, context.Now().Value, signedIn.Operator.Name, order.Content});
    return true;
}

}  // namespace

// Each bind ties one function to its slot in handlers, thirteen methods in all.
void RegisterSmsGroupMethods(TRelayHandlers& handlers, TServerContext& context) {
    const TRelayBinder bind(context);
    bind(handlers.YBUserGroupInfo, YBUserGroupInfo);
    bind(handlers.YBUserGroupApply, YBUserGroupApply);
    bind(handlers.YBUserGroupModify, YBUserGroupModify);
    bind(handlers.YBUserGroupDisable, YBUserGroupDisable);
    bind(handlers.YBUserGroupEnable, YBUserGroupEnable);
    bind(handlers.YBGetUserGroupSPCode, YBGetUserGroupSPCode);
    bind(handlers.ybUserGroupSetGroupNameSend, ybUserGroupSetGroupNameSend);
    bind(handlers.YBUserGroupGetMembers, YBUserGroupGetMembers);
    bind(handlers.YBUserGroupAddMember, YBUserGroupAddMember);
    bind(handlers.YBUserGroupModifyMember, YBUserGroupModifyMember);
    bind(handlers.YBUserGroupDeleteMember, YBUserGroupDeleteMember);
    bind(handlers.YBUserGroupGetMessages, YBUserGroupGetMessages);
    bind(handlers.YBUserGroupSend, YBUserGroupSend);
}

}  // namespace yb
