/*
 * Seeds demo data into a fresh server context and installs commit hooks on the store and SMS
 * databases, so that each database must take exactly one commit. It then checks the
 * administrator's login and the ERP database list. It also checks that only the administrator has
 * a SendId, and it checks the seeded customer and survey rows. A second seeding of the same
 * context must commit nothing yet rebuild the query-code mobile bindings.
 */
#include "server/core/DemoData.h"

#include "server/core/ServerContext.h"
#include "server/sql/SqliteConnection.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace yb {
namespace {

// SQLite commit hook: counts each commit and returns 0 so the commit goes ahead, because a nonzero
// return would turn it into a rollback.
int CountCommit(void* count) {
    ++*static_cast<int*>(count);
    return 0;
}

// The demo data of each database goes in one transaction (one sync each at start), and a
// second start seeds nothing.
TEST(DemoDataTest, SeedsEachDatabaseInOneTransaction) {
    test::TempDir folder;
    TServerLog log;
    TServerContext context(folder.path(), log);
    int storeCommits = 0;
    int smsCommits = 0;
    // The hooks are set after the context is built, so the counts cover only what SeedDemoData
    // commits.
    sqlite3_commit_hook(context.Store().Handle(), CountCommit, &storeCommits);
    sqlite3_commit_hook(context.Engine().Sms().Handle(), CountCommit, &smsCommits);

    const TDemoInfo demo = SeedDemoData(context);
    EXPECT_EQ(storeCommits, 1);
    EXPECT_EQ(smsCommits, 1);
    EXPECT_TRUE(context.Store().CheckOperatorPassword(demo.AdminId, demo.AdminPassword));
    EXPECT_EQ(context.Engine().ErpDatabaseNames(), QStringList{demo.QueryDb});
    const SqlResultSet replyCodes = QuerySqlite(
        context.Store().Handle(),
        QStringLiteral("SELECT OperatorId FROM OperatorState WHERE SendId <> '' ORDER BY 1"));
    EXPECT_EQ(replyCodes.Rows, (QList<QVariantList>{{demo.AdminId}}))
        << "only the administrator's wallet opens";

    // The filed customer with its two recharges, and the open survey with five answers.
    sqlite3* db = context.Store().Handle();
    const SqlResultSet customer = QuerySqlite(
        db,
        QStringLiteral("SELECT a.Account, s.Contact, s.FiledBy, s.TotalBuy, s.ChargeTotal, "
                       "(SELECT count(*) FROM Payment p WHERE p.AccountId = a.Id AND "
                       "p.Online <> 0), (SELECT count(*) FROM Payment p WHERE p.AccountId = "
                       "a.Id AND p.CardNo <> '') FROM Account a JOIN AccountState s ON "
                       "s.AccountId = a.Id WHERE s.AgentId = ?"),
        {demo.AccountId});
    ASSERT_EQ(customer.Rows.size(), 1);
    // One online payment and one card payment lie behind ChargeTotal 400.0; the customer is filed
    // by the administrator.
    EXPECT_EQ(customer.Rows[0], (QVariantList{QStringLiteral("20230001"), QStringLiteral("李经理"),
                                              QStringLiteral("管理员"), 4000, 400.0, 1, 1}));
    const SqlResultSet surveys = QuerySqlite(
        db,
        QStringLiteral("SELECT s.Finished, s.SPCode, count(r.Id), count(DISTINCT r.Mobile) "
                       "FROM Survey s JOIN SurveyReply r ON r.SurveyId = s.Id WHERE "
                       "s.AccountId = ? GROUP BY s.Id"),
        {demo.AccountId});
    ASSERT_EQ(surveys.Rows.size(), 1);
    // The survey is still open (Finished 0), with five replies from five different mobiles.
    EXPECT_EQ(surveys.Rows[0], (QVariantList{0, QStringLiteral("90001"), 5, 5}));

    // A second start on the same folder seeds nothing but binds the query codes' mobiles.
    const QHash<QString, QSet<QString>> bound = context.QueryCodeMobiles();
    EXPECT_FALSE(bound.isEmpty());
    // Clearing the map the context returns shows that the second seeding fills the bindings again,
    // not that they were left from the first run.
    context.QueryCodeMobiles().clear();
    const TDemoInfo again = SeedDemoData(context);
    EXPECT_EQ(again.OperatorId, demo.OperatorId);
    EXPECT_EQ(context.QueryCodeMobiles(), bound);
    // Unchanged counts mean the second call committed nothing to either database.
    EXPECT_EQ(storeCommits, 1);
    EXPECT_EQ(smsCommits, 1);
}

}  // namespace
}  // namespace yb
