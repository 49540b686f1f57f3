#pragma once

// The demo set-up: the accounts, operators, contacts, query database and survey that the main job
// and the window tests start from, with the ids and values they need to sign in. mvServer's --demo
// and the "seed-demo" test control run it.

#include <QString>

namespace yb {

class TServerContext;

// The demo set-up of the main job: one account with its administrator and one operator,
// their contacts and groups, the SQL Server login, the query database "demo" configured,
// the account set as the server's SMS account, a customer account filed by the demo
// account ("20230001", "示例客户公司", contact "李经理") with an online recharge 30 days ago
// (300, 3000 messages) and a card recharge 10 days ago ("DEMO0001", 100, 1000 messages), and
// one open survey ("服务满意度") answered by five phones (13912345601-05: a, A, b, a, c).
struct TDemoInfo {
    QString Account;
    QString AccountPassword;
    QString AdminMobile;
    QString AdminPassword;
    QString OperatorMobile;
    QString OperatorPassword;
    QString SqlUser;
    QString SqlPassword;
    QString QueryDb;
    QString ErpLoginId;
    QString ErpPassword;
    qint64 AccountId = 0;
    qint64 AdminId = 0;
    qint64 OperatorId = 0;
};

// The name of the demo's query database.
inline constexpr char16_t DemoQueryDbName[] = u"demo";

// Seeds the demo data unless the demo account exists; answers the demo values and ids. Either
// way the query codes' mobiles are bound afresh (BindQueryCodeMobiles).
TDemoInfo SeedDemoData(TServerContext& context);

}  // namespace yb
