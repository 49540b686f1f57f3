#include "server/core/DemoData.h"

#include "server/core/ServerContext.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace yb {
namespace {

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
    sqlite3_commit_hook(context.Store().Handle(), CountCommit, &storeCommits);
    sqlite3_commit_hook(context.Engine().Sms().Handle(), CountCommit, &smsCommits);

    const TDemoInfo demo = SeedDemoData(context);
    EXPECT_EQ(storeCommits, 1);
    EXPECT_EQ(smsCommits, 1);
    EXPECT_TRUE(context.Store().CheckOperatorPassword(demo.AdminId, demo.AdminPassword));
    EXPECT_EQ(context.Engine().ErpDatabaseNames(), QStringList{demo.QueryDb});

    const TDemoInfo again = SeedDemoData(context);
    EXPECT_EQ(again.OperatorId, demo.OperatorId);
    EXPECT_EQ(storeCommits, 1);
    EXPECT_EQ(smsCommits, 1);
}

}  // namespace
}  // namespace yb
