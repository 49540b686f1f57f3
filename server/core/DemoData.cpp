#include "server/core/DemoData.h"

#include "server/core/ServerContext.h"
#include "server/core/ServerSettings.h"
#include "server/core/SmsGroupMethods.h"
#include "server/sql/ErpDatabase.h"
#include "server/sql/SqliteConnection.h"

namespace yb {

namespace {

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

struct ContactSeed {
    const char* Name;
    const char* Mobile;
    const char* Company;
    int Group;  // index into the groups, -1 for none
    bool OfOperator;
};

constexpr const char* Groups[] = {"客户", "同事"};

constexpr ContactSeed Contacts[] = {
    {"张伟", "13912345601", "上海华联", 0, false}, {"王芳", "13912345602", "杭州万达", 0, false},
    {"李娜", "13912345603", "北京远方", 0, false}, {"刘洋", "13912345604", "本公司", 1, false},
    {"陈静", "13912345605", "本公司", 1, false},   {"赵磊", "13912345606", "", -1, false},
    {"孙丽", "13912345607", "苏州华强", -1, true},
};

void SeedContacts(sqlite3* db, qint64 adminId, qint64 operatorId) {
    SqliteTransaction transaction(db);
    QList<qint64> groupIds;
    for (const char* group : Groups) {
        ExecuteSqlite(db,
                      QStringLiteral("INSERT INTO sms_ContactorGroup (FullName, Comment, OperId) "
                                     "VALUES (?, '', ?)"),
                      {QString::fromUtf8(group), adminId});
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
        if (contact.Group < 0) continue;
        ExecuteSqlite(db,
                      QStringLiteral("INSERT INTO sms_ContactorGroup_Link (GroupId, ContactorId, "
                                     "OperId) VALUES (?, ?, ?)"),
                      {groupIds[contact.Group], sqlite3_last_insert_rowid(db), owner});
    }
    transaction.Commit();
}

// Two signatures to choose from and one enabled SMS group with members to send to; runs
// inside the store's seeding transaction.
void SeedSignsAndGroup(TServerContext& context, qint64 accountId) {
    sqlite3* db = context.Store().Handle();
    for (const char* sign : {"【演示】", "【张三】"}) {
        ExecuteSqlite(db, QStringLiteral("INSERT INTO SmsSign (AccountId, Sign) VALUES (?, ?)"),
                      {accountId, QString::fromUtf8(sign)});
    }
    ExecuteSqlite(db,
                  QStringLiteral("INSERT INTO SmsGroup (AccountId, GroupName, Enabled, CreateTime) "
                                 "VALUES (?, ?, 1, ?)"),
                  {accountId, QStringLiteral("销售部"), context.Now().Value});
    const qint64 groupId = sqlite3_last_insert_rowid(db);
    ExecuteSqlite(db, QStringLiteral("UPDATE SmsGroup SET SPCode = ? WHERE Id = ?"),
                  {GroupSpCode(groupId), groupId});
    for (const auto& [name, mobile] :
         {std::pair{"张伟", "13912345601"}, std::pair{"王芳", "13912345602"}}) {
        ExecuteSqlite(db,
                      QStringLiteral("INSERT INTO SmsGroupMember (GroupId, Name, Mobile) VALUES "
                                     "(?, ?, ?)"),
                      {groupId, QString::fromUtf8(name), QString::fromUtf8(mobile)});
    }
}

}  // namespace

TDemoInfo SeedDemoData(TServerContext& context) {
    TDemoInfo info = DemoValues();
    ServerStore& store = context.Store();
    if (const auto existing = store.FindAccount(info.Account)) {
        info.AccountId = existing->Id;
        if (const auto admin = store.FindOperatorByMobile(existing->Id, info.AdminMobile))
            info.AdminId = admin->Id;
        if (const auto oper = store.FindOperatorByMobile(existing->Id, info.OperatorMobile))
            info.OperatorId = oper->Id;
        return info;
    }
    // Each database's part in one transaction.
    SqliteTransaction transaction(store.Handle());
    info.AccountId = store.AddAccount(
        {0, info.Account, QStringLiteral("演示公司"), info.AdminMobile}, info.AccountPassword);
    info.AdminId = store.AddOperator(
        {0, info.AccountId, QStringLiteral("管理员"), info.AdminMobile, true}, info.AdminPassword);
    info.OperatorId =
        store.AddOperator({0, info.AccountId, QStringLiteral("操作员"), info.OperatorMobile, false},
                          info.OperatorPassword);
    SeedContacts(context.Engine().Sms().Handle(), info.AdminId, info.OperatorId);
    SeedSignsAndGroup(context, info.AccountId);
    // Enough messages to try sending.
    ExecuteSqlite(store.Handle(),
                  QStringLiteral("UPDATE AccountState SET TotalBuy = 1000, Remain = 1000 "
                                 "WHERE AccountId = ?"),
                  {info.AccountId});

    SetSqlLogin(store, info.SqlUser, info.SqlPassword);
    context.Engine().CreateErpDatabase(info.QueryDb);
    TDbSettings db = LoadDbSettings(store);
    db.Host = QStringLiteral("127.0.0.1");
    db.User = info.SqlUser;
    db.QueryDBName = info.QueryDb;
    StoreDbSettings(store, db, info.SqlPassword);
    StoreSmsAccountSetting(store, {info.Account, info.AccountPassword, QStringLiteral("T"), 3});
    transaction.Commit();
    context.Log().Write(QStringLiteral("demo data seeded"));
    return info;
}

}  // namespace yb
