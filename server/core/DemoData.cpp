/*
 * Builds the demo set-up once. If the demo account already exists, SeedDemoData only looks up its
 * ids and binds the query-code mobiles again. Otherwise it writes the account, its administrator
 * and operator, signatures, SMS groups, a customer account, a survey, a broadcast and a message
 * balance into the server store inside one transaction. It then sets the SQL login, creates the
 * query database and stores the database and SMS-account settings. The SMS database's contacts,
 * messages and query-code mobiles go into a second transaction on that database, which commits
 * before the store's. The query-code mobiles are bound at the end on both paths.
 */
#include "server/core/DemoData.h"

#include "platform/win/SysUtils.h"
#include "server/core/AccountMethods.h"
#include "server/core/Gateway.h"
#include "server/core/RulesStore.h"
#include "server/core/ServerContext.h"
#include "server/core/ServerSettings.h"
#include "server/core/SmsGroupMethods.h"
#include "server/core/SurveyMethods.h"
#include "server/sql/ErpDatabase.h"
#include "server/sql/SqliteConnection.h"

#include <QRandomGenerator>

#include <utility>
#include <vector>

namespace yb {

namespace {

// The same fixed values on every run. QueryDb comes from DemoQueryDbName and the ERP login from
// the ErpDatabase constants.
TDemoInfo DemoValues() {
    TDemoInfo info;
    info.Account = QStringLiteral("13800138000");
    info.AccountPassword = QStringLiteral("demo123");
    info.AdminMobile = QStringLiteral("13800138000");
    info.AdminPassword = QStringLiteral("demo123");
    info.OperatorMobile = QStringLiteral("13800138001");
    info.OperatorPassword = QStringLiteral("oper123");
    info.SqlUser = QStringLiteral("sa");
    info.SqlPassword = QStringLiteral("sa123");
    info.QueryDb = QString::fromUtf16(DemoQueryDbName);
    info.ErpLoginId = QString::fromUtf16(ErpDemoLoginId);
    info.ErpPassword = QString::fromUtf16(ErpDemoPassword);
    return info;
}

// OfOperator chooses the owner: the operator's id when true, the administrator's otherwise.
struct ContactSeed {
    const char* Name;
    const char* Mobile;
    const char* Company;
    int Group;  // index into the groups, -1 for none
    bool OfOperator;
};

// Position matters: ContactSeed.Group indexes this array, 0 for the first group and 1 for the
// second.
constexpr const char* Groups[] = {"客户", "同事"};

constexpr ContactSeed Contacts[] = {
    {"张伟", "13912345601", "上海华联", 0, false}, {"王芳", "13912345602", "杭州万达", 0, false},
    {"李娜", "13912345603", "北京远方", 0, false}, {"刘洋", "13912345604", "本公司", 1, false},
    {"陈静", "13912345605", "本公司", 1, false},   {"赵磊", "13912345606", "", -1, false},
    {"孙丽", "13912345607", "苏州华强", -1, true},
};

// Every group belongs to the administrator. groupIds keeps their row ids in Groups order, so
// contacts can be linked by index.
void SeedContacts(sqlite3* db, qint64 adminId, qint64 operatorId) {
    QList<qint64> groupIds;
    for (const char* group : Groups) {
        ExecuteSqlite(db,
                      QStringLiteral("INSERT INTO sms_ContactorGroup (FullName, Comment, OperId) "
                                     "VALUES (?, '', ?)"),
                      {QString::fromUtf8(group), adminId});
        // The rowid of the insert just run on this connection.
        groupIds.append(sqlite3_last_insert_rowid(db));
    }
    for (const ContactSeed& contact : Contacts) {
        const qint64 owner = contact.OfOperator ? operatorId : adminId;
        ExecuteSqlite(db,
                      QStringLiteral("INSERT INTO sms_Contactor (FullName, NickName, Sex, Mobile, "
                                     "Phone, Company, Department, Duty, Birthday, Comment, OperId) "
                                     "VALUES (?, '', '', ?, '', ?, '', '', '', '', ?)"),
                      {QString::fromUtf8(contact.Name), QString::fromUtf8(contact.Mobile),
                       QString::fromUtf8(contact.Company), owner});
        // A contact with Group -1 gets no link row.
        if (contact.Group < 0) continue;
        // The contact's rowid comes from the insert just before it, and the link row takes the
        // contact's owner.
        ExecuteSqlite(db,
                      QStringLiteral("INSERT INTO sms_ContactorGroup_Link (GroupId, ContactorId, "
                                     "OperId) VALUES (?, ?, ?)"),
                      {groupIds[contact.Group], sqlite3_last_insert_rowid(db), owner});
    }
}

// The quick-query code group "老板" (stock and receivables for the administrator's mobile)
// and one mobile of the stock query's own, which has asked for a stock once today.
void SeedQueryCodeMobiles(sqlite3* db, const TDemoInfo& info, TDateTime now) {
    ExecuteSqlite(db, QStringLiteral("INSERT INTO SMS_GROUPNAME_SET (GName) VALUES (?)"),
                  {QStringLiteral("老板")});
    // The group's rowid ties its two codes and its mobile to it.
    const qint64 groupId = sqlite3_last_insert_rowid(db);
    for (const char* code : {"KCCX", "YSCX"})
        ExecuteSqlite(db,
                      QStringLiteral("INSERT INTO SMS_GROUPCODE_SET (GID, QryCode) VALUES (?, ?)"),
                      {groupId, QString::fromLatin1(code)});
    ExecuteSqlite(db, QStringLiteral("INSERT INTO SMS_GROUPMOBIL_SET (GID, Mobil) VALUES (?, ?)"),
                  {groupId, info.AdminMobile});
    ExecuteSqlite(db,
                  QStringLiteral("INSERT INTO SMS_CODEMOBIL_SET (QryCode, Mobil) VALUES (?, ?)"),
                  {QStringLiteral("KCCX"), info.OperatorMobile});
    // Dated with DateToStr(now) plus a fixed early time, so the row falls within today.
    ExecuteSqlite(db,
                  QStringLiteral("INSERT INTO Sms_ReceiveLog (PhoneNo, RecSTime, Content, SmsType, "
                                 "State, QryCode, Response) VALUES (?, ?, ?, 2, 10, ?, ?)"),
                  {info.OperatorMobile, DateToStr(now) + QStringLiteral(" 00:05:00"),
                   QStringLiteral("KCCX 0101"), QStringLiteral("KCCX"),
                   QStringLiteral("笔记本电脑：库存 12")});
}

// Two signatures to choose from, an enabled SMS group with members to send to and a
// disabled one with a member; runs inside the store's seeding transaction.
void SeedSignsAndGroup(TServerContext& context, qint64 accountId) {
    sqlite3* db = context.Store().Handle();
    for (const char* sign : {"【演示】", "【张三】"}) {
        ExecuteSqlite(db, QStringLiteral("INSERT INTO SmsSign (AccountId, Sign) VALUES (?, ?)"),
                      {accountId, QString::fromUtf8(sign)});
    }
    struct TDemoGroup {
        const char* Name;
        bool Enabled;
        std::vector<std::pair<const char*, const char*>> Members;
    };
    const TDemoGroup groups[] = {
        {"销售部", true, {{"张伟", "13912345601"}, {"王芳", "13912345602"}}},
        {"旧群", false, {{"王五", "13912345603"}}},
    };
    for (const TDemoGroup& group : groups) {
        ExecuteSqlite(
            db,
            QStringLiteral("INSERT INTO SmsGroup (AccountId, GroupName, Enabled, "
                           "CreateTime) VALUES (?, ?, ?, ?)"),
            {accountId, QString::fromUtf8(group.Name), group.Enabled ? 1 : 0, context.Now().Value});
        // SPCode is derived from the group's own id, so it can only be set by an UPDATE after the
        // insert.
        const qint64 groupId = sqlite3_last_insert_rowid(db);
        ExecuteSqlite(db, QStringLiteral("UPDATE SmsGroup SET SPCode = ? WHERE Id = ?"),
                      {GroupSpCode(groupId), groupId});
        for (const auto& [name, mobile] : group.Members) {
            ExecuteSqlite(db,
                          QStringLiteral("INSERT INTO SmsGroupMember (GroupId, Name, Mobile) "
                                         "VALUES (?, ?, ?)"),
                          {groupId, QString::fromUtf8(name), QString::fromUtf8(mobile)});
        }
    }
}

// A few sent and received messages (read and new) of both operators in the current month,
// early today so that whatever is sent later lists first.
void SeedMessages(sqlite3* db, TDateTime now, qint64 adminId, qint64 operatorId) {
    const QString day = DateToStr(now);
    // Joins today's date and a clock time with a space, for example the date followed by
    // "00:01:00".
    const auto at = [&](const char* time) { return day + u' ' + QLatin1String(time); };
    struct Sent {
        const char* Mobile;
        const char* Content;
        const char* Time;
        qint64 Oper;
    };
    for (const Sent& sent : {Sent{"13912345601", "明天上午十点开会。", "00:01:00", operatorId},
                             Sent{"13912345602", "货已发出，请注意查收。", "00:03:00", operatorId},
                             Sent{"13912345604", "本月报表已上传。", "00:02:00", adminId}}) {
        // OperID is stored as the text of the id, both here and in the received rows.
        ExecuteSqlite(db,
                      QStringLiteral("INSERT INTO sms_log (MOBIL, Content, SendTime, OperID) "
                                     "VALUES (?, ?, ?, ?)"),
                      {QString::fromUtf8(sent.Mobile), QString::fromUtf8(sent.Content),
                       at(sent.Time), QString::number(sent.Oper)});
    }
    struct Received {
        const char* Mobile;
        const char* Content;
        const char* Time;
        qint64 Oper;
        int State;
    };
    // The received rows' times fall between the sent rows' times. Each row carries the State given
    // here and SmsType 1.
    for (const Received& received :
         {Received{"13912345601", "收到，准时参加。", "00:01:30", operatorId, 100},
          Received{"13912345602", "已收到货，谢谢。", "00:04:00", operatorId, 1},
          Received{"13912345604", "报表已看过。", "00:02:30", adminId, 100}}) {
        ExecuteSqlite(
            db,
            QStringLiteral("INSERT INTO Sms_ReceiveLog (PhoneNo, RecSTime, Content, "
                           "State, OperID, SmsType) VALUES (?, ?, ?, ?, ?, 1)"),
            {QString::fromUtf8(received.Mobile), at(received.Time),
             QString::fromUtf8(received.Content), received.State, QString::number(received.Oper)});
    }
}

// A customer account filed by the demo account, with an online and a card recharge; its
// password is random, nobody signs in with it.
void SeedChildAccount(TServerContext& context, const TDemoInfo& info) {
    ServerStore& store = context.Store();
    QString password;
    // Sixteen lowercase letters from the system random generator, so the password differs on each
    // seeding.
    for (int i = 0; i < 16; ++i)
        password.append(QChar(u'a' + QRandomGenerator::system()->bounded(26)));
    const qint64 child =
        store.AddAccount({0, QStringLiteral("20230001"), QStringLiteral("示例客户公司"),
                          QStringLiteral("13700000001")},
                         password);
    // The new account's AccountState row is updated to name the demo account as its agent and to
    // record who filed it.
    ExecuteSqlite(store.Handle(),
                  QStringLiteral("UPDATE AccountState SET AgentId = ?, Contact = ?, FiledBy = ? "
                                 "WHERE AccountId = ?"),
                  {info.AccountId, QStringLiteral("李经理"), QStringLiteral("管理员"), child});
    const TDateTime now = context.Now();
    // TDateTime values count days, so Value - 30 is 30 days before now and Value - 10 is 10 days
    // before.
    BookPayment(store.Handle(), {child, 300, 3000, QString(), true, TDateTime(now.Value - 30)});
    BookPayment(store.Handle(),
                {child, 100, 1000, QStringLiteral("DEMO0001"), false, TDateTime(now.Value - 10)});
}

// An open survey that five phones have answered.
void SeedSurvey(TServerContext& context, qint64 accountId) {
    sqlite3* db = context.Store().Handle();
    const double now = context.Now().Value;
    const qint64 id =
        AddSurvey(db, accountId, QStringLiteral("服务满意度"),
                  QStringLiteral("您对我们的服务满意吗？请回复：A满意 B一般 C不满意"), now);
    // The answers differ in case ("a" and "A"); RecordSurveyReply decides how they are stored and
    // counted.
    for (const auto& [mobile, answer] :
         {std::pair{"13912345601", "a"}, std::pair{"13912345602", "A"},
          std::pair{"13912345603", "b"}, std::pair{"13912345604", "a"},
          std::pair{"13912345605", "c"}}) {
        RecordSurveyReply(db, id, QString::fromLatin1(mobile), QString::fromLatin1(answer), now);
    }
}

}  // namespace

TDemoInfo SeedDemoData(TServerContext& context) {
    TDemoInfo info = DemoValues();
    ServerStore& store = context.Store();
    // An existing account means the demo was seeded before. Ids are looked up, and an operator
    // that cannot be found leaves its id at 0.
    if (const auto existing = store.FindAccount(info.Account)) {
        info.AccountId = existing->Id;
        if (const auto admin = store.FindOperatorByMobile(existing->Id, info.AdminMobile))
            info.AdminId = admin->Id;
        if (const auto oper = store.FindOperatorByMobile(existing->Id, info.OperatorMobile))
            info.OperatorId = oper->Id;
        BindQueryCodeMobiles(context);
        return info;
    }
    // Each database's part in one transaction; server.db's survey tables are made in it, on
    // the store's connection (a connection of their own would read the whole schema again).
    // The tables of the other rules wait for their store's first opening.
    SqliteTransaction transaction(store.Handle());
    // Must run before SeedSurvey, which writes into these tables.
    CreateSurveyTables(store.Handle());
    info.AccountId = store.AddAccount(
        {0, info.Account, QStringLiteral("演示公司"), info.AdminMobile}, info.AccountPassword);
    info.AdminId = store.AddOperator(
        {0, info.AccountId, QStringLiteral("管理员"), info.AdminMobile, true}, info.AdminPassword);
    info.OperatorId =
        store.AddOperator({0, info.AccountId, QStringLiteral("操作员"), info.OperatorMobile, false},
                          info.OperatorPassword);
    // The administrator's reply code, which its wallet needs; the client has no control that
    // gives one.
    ExecuteSqlite(store.Handle(),
                  QStringLiteral("UPDATE OperatorState SET SendId = ? WHERE OperatorId = ?"),
                  {QString::number(info.AdminId), info.AdminId});
    SeedSignsAndGroup(context, info.AccountId);
    SeedChildAccount(context, info);
    SeedSurvey(context, info.AccountId);
    // A broadcast that stays due, for the messenger's broadcast panel.
    ExecuteSqlite(store.Handle(),
                  QStringLiteral("INSERT INTO Broadcast (AccountId, OperatorId, Content, "
                                 "BroadcastType, CreateTime, FinishTime) VALUES "
                                 "(?, ?, ?, 0, ?, ?)"),
                  {info.AccountId, info.AdminId,
                   QStringLiteral("欢迎使用Quillet短信，详见www.example.com/quillet"),
                   context.Now().Value, context.Now().Value + 3650.0});
    // Enough messages to try sending.
    ExecuteSqlite(store.Handle(),
                  QStringLiteral("UPDATE AccountState SET TotalBuy = 1000, Remain = 1000 "
                                 "WHERE AccountId = ?"),
                  {info.AccountId});

    // The SQL login is set before CreateErpDatabase. The stored database settings then point at
    // the local host with the demo login and the query database's name.
    SetSqlLogin(store, info.SqlUser, info.SqlPassword);
    context.Engine().CreateErpDatabase(info.QueryDb);
    TDbSettings db = LoadDbSettings(store);
    db.Host = QStringLiteral("127.0.0.1");
    db.User = info.SqlUser;
    db.QueryDBName = info.QueryDb;
    StoreDbSettings(store, db, info.SqlPassword);
    // Makes the demo account the server's own SMS account, the account ErpNotices sends from.
    StoreSmsAccountSetting(store, {info.Account, info.AccountPassword, QStringLiteral("T"), 3});
    {
        // The SMS tables' part in one transaction of their own database, last: that database
        // may still be being built meanwhile.
        sqlite3* sms = context.Engine().Sms().Handle();
        SqliteTransaction smsTransaction(sms);
        SeedContacts(sms, info.AdminId, info.OperatorId);
        SeedMessages(sms, context.Now(), info.AdminId, info.OperatorId);
        SeedQueryCodeMobiles(sms, info, context.Now());
        smsTransaction.Commit();
    }
    // The store's part commits only after the SMS database's part has committed.
    transaction.Commit();
    context.Log().Write(QStringLiteral("demo data seeded"));
    // Bound after both commits, the same as on the early return.
    BindQueryCodeMobiles(context);
    return info;
}

}  // namespace yb
