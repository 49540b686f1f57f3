/*
 * Runs SQL through the in-process server's relay and checks three limits. A query that never ends
 * is stopped once the engine's time limit passes, and its batch is undone. Text holding a NUL
 * character is refused. Only listed functions may run, and huge values are refused. After each
 * refusal the test checks that the relay still answers the next call.
 */
#include "InProcessServer.h"

#include <QElapsedTimer>

namespace yb {
namespace {

using test::InProcessServer;
using test::Table;

// Runs the call and returns the message of the Exception it throws, or an empty string when it
// returns normally, so a test can check both that a call failed and what it said.
template <typename Call>
QString ErrorOf(Call&& call) {
    try {
        call();
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

// A recursive CTE with no stopping condition: counting its rows never ends, so only the time limit
// can stop it.
const QString EndlessCount = QStringLiteral(
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) SELECT count(*) FROM c");

TEST_F(InProcessServer, EndlessQueryIsInterruptedAtTheTimeLimitAndRolledBack) {
    // 300 ms, so the interruption should come well inside the 2000 ms bound checked below.
    context.Engine().SetTimeLimit(300);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(ErrorOf([&] { relay().ybOpenSql(EndlessCount); }),
              QStringLiteral("服务器返回错误：SQL执行超时"));
    // Far below what the query would take without the limit; the limit is 0.3 s.
    EXPECT_LT(timer.elapsed(), 2000);

    // The batch before it in the same text is undone.
    const auto types = [this] {
        return Table(relay().ybOpenSql(QStringLiteral("SELECT count(*) FROM sms_Template_Type")))
            .Cell(0, 0)
            .toInt();
    };
    const int before = types();
    EXPECT_FALSE(ErrorOf([&] {
                     // Two batches split by a GO line: the insert runs first and then the endless
                     // count times out. The count taken afterwards must still equal the one taken
                     // before.
                     relay().ybDoSql(
                         QStringLiteral("INSERT INTO sms_Template_Type (TypeName) VALUES ('x')"
                                        "\r\nGO\r\n") +
                         EndlessCount);
                 }).isEmpty());
    EXPECT_EQ(types(), before);  // and the next call answers at once
}

TEST_F(InProcessServer, ANulCharacterInSqlIsRefusedInsteadOfReadForEver) {
    const QString text =
        QStringLiteral("SELECT count(*) AS n") + QChar(u'\0') + QStringLiteral(" SELECT 2");
    EXPECT_TRUE(ErrorOf([&] { relay().ybOpenSql(text); }).contains(u"NUL"));
    EXPECT_FALSE(ErrorOf([&] { relay().ybDoSql(text); }).isEmpty());
    EXPECT_EQ(Table(relay().ybOpenSql(QStringLiteral("SELECT 7"))).Cell(0, 0).toInt(), 7);
}

TEST_F(InProcessServer, RelaySqlCallsOnlyListedFunctionsAndNoHugeValues) {
    const QString refused[] = {
        QStringLiteral("SELECT fts3_tokenizer('simple')"),
        QStringLiteral("SELECT printf('%.*c', 900000000, 'x')"),
        QStringLiteral("SELECT randomblob(300000000)"),
        QStringLiteral("SELECT zeroblob(300000000)"),
        QStringLiteral("SELECT load_extension('x')"),
        QStringLiteral("SELECT length(replace(hex(zeroblob(1000)), '0', "
                       "hex(zeroblob(20000)))) FROM sms_Template_Type"),
    };
    for (const QString& sql : refused) {
        SCOPED_TRACE(sql.toStdString());
        // Each refused statement comes back as a server error with the same prefix, not as a
        // result.
        EXPECT_TRUE(ErrorOf([&] { relay().ybOpenSql(sql); }).startsWith(u"服务器返回错误："));
    }
    // What the client's texts use still works.
    const TDataPacketTable row = Table(relay().ybOpenSql(QStringLiteral(
        "SELECT count(*), coalesce(NULL, 'a'), upper(substr('abc', 2)), length('xy'), "
        "ifnull(max(TypeId), 0), Left('abcdef', 2), datetime('2024-01-02') FROM "
        "sms_Template_Type WHERE TypeName LIKE '%'")));
    ASSERT_EQ(row.RowCount, 1);
    EXPECT_EQ(row.Cell(0, 2).toString(), QStringLiteral("BC"));
    EXPECT_EQ(row.Cell(0, 5).toString(), QStringLiteral("ab"));
}

}  // namespace
}  // namespace yb
