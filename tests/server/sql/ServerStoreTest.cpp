#include "server/sql/ServerStore.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace yb {
namespace {

TEST(ServerStoreTest, KeepsPasswordsOnlyAsSaltedHashes) {
    test::TempDir folder;
    const QString path = folder.filePath(QStringLiteral("server.db"));
    qint64 admin = 0;
    qint64 other = 0;
    {
        ServerStore store(path);
        const qint64 account = store.AddAccount(
            {0, QStringLiteral("demo"), QStringLiteral("演示"), QStringLiteral("13900000000")},
            QStringLiteral("acc-pass"));
        admin = store.AddOperator(
            {0, account, QStringLiteral("管理员"), QStringLiteral("13900000001"), true},
            QStringLiteral("same-pass"));
        other = store.AddOperator(
            {0, account, QStringLiteral("操作员"), QStringLiteral("13900000002"), false},
            QStringLiteral("same-pass"));
        store.SetSecret(QStringLiteral("DBPassword"), QStringLiteral("sql-pass"));
        store.SetSetting(QStringLiteral("QueryDBName"), QStringLiteral("demo"));
    }
    const QByteArray bytes = test::readFile(path);
    for (const char* secret : {"acc-pass", "same-pass", "sql-pass"}) {
        EXPECT_FALSE(bytes.contains(secret)) << secret;
    }

    ServerStore store(path);
    const auto account = store.FindAccount(QStringLiteral("DEMO "));
    ASSERT_TRUE(account.has_value());
    EXPECT_TRUE(store.CheckAccountPassword(account->Id, QStringLiteral("acc-pass")));
    EXPECT_FALSE(store.CheckAccountPassword(account->Id, QStringLiteral("Acc-pass")));
    EXPECT_TRUE(store.CheckOperatorPassword(admin, QStringLiteral("same-pass")));
    EXPECT_TRUE(store.CheckOperatorPassword(other, QStringLiteral("same-pass")));
    store.SetOperatorPassword(other, QStringLiteral("new-pass"));
    EXPECT_FALSE(store.CheckOperatorPassword(other, QStringLiteral("same-pass")));
    EXPECT_TRUE(store.CheckOperatorPassword(other, QStringLiteral("new-pass")));
    EXPECT_TRUE(store.OperatorById(admin)->IsAdmin);
    EXPECT_EQ(store.FindOperatorByMobile(account->Id, QStringLiteral("13900000002"))->Id, other);
    EXPECT_EQ(store.Operators(account->Id).size(), 2);

    EXPECT_TRUE(store.HasSecret(QStringLiteral("DBPassword")));
    EXPECT_TRUE(store.CheckSecret(QStringLiteral("DBPassword"), QStringLiteral("sql-pass")));
    EXPECT_FALSE(store.CheckSecret(QStringLiteral("DBPassword"), QStringLiteral("other")));
    EXPECT_EQ(store.Setting(QStringLiteral("QueryDBName")), QStringLiteral("demo"));
    EXPECT_EQ(store.Setting(QStringLiteral("DBPassword")), std::nullopt);
    EXPECT_EQ(store.Setting(QStringLiteral("Missing")), std::nullopt);
}

}  // namespace
}  // namespace yb
