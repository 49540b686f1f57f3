/*
 * Tests the per-operator SMS log against a demo server by seeding Sms_Logs rows with the server's
 * seed-sql control, loading them with GetSmsLog, adding entries and saving with SaveSmsLog. Rows
 * are read back straight from the table with OpenSql. The server's per-method call counters show
 * whether a load or save actually reached the server. Together the tests cover loading once,
 * keeping the ten newest on save, reloading when the operator changes, retrying after a failed
 * load, and leaving stored rows alone for empty or never-loaded logs.
 */
#include "tests/client/messaging/MessagingTestSupport.h"

#include "platform/win/Clock.h"

namespace yb {
namespace {

using test::DemoServerTest;

class SmsLogOnServer : public DemoServerTest {
protected:
    // Content is prefix plus the row index, so prefix "old" with count 3 gives old0, old1, old2.
    // All inserts are joined with ";\n" and sent in one control call.
    void Seed(const QString& operId, int count, const QString& prefix) {
        QStringList inserts;
        for (int i = 0; i < count; ++i) {
            const QString n = QString::number(i);
            inserts << QStringLiteral(
                           "INSERT INTO Sms_Logs (Mobile, Content, SendTime, Type, OperID) VALUES "
                           "('1391234560%1', '%2', '2024-05-0%1 08:00:00', '1', '%3')")
                           .arg(n, prefix + n, operId);
        }
        server_.Control(QStringLiteral("seed-sql"),
                        {{QStringLiteral("sql"), inserts.join(QStringLiteral(";\n"))}});
    }
    // Reads the table itself, not the in-memory log, sorted by Content so comparisons do not
    // depend on insert order.
    QStringList StoredContents(const QString& operId) {
        TClientDataSet ds;
        OpenSql(QStringLiteral("select Content from Sms_Logs where OperID = %1 order by Content")
                    .arg(SqlStr(operId)),
                ds);
        QStringList contents;
        for (ds.First(); !ds.Eof(); ds.Next())
            contents << ds.Field(0).AsString();
        return contents;
    }
    // Walks the log's dataset in its current order.
    static QStringList Contents(TybSmsLog& log) {
        QStringList contents;
        TStringDataset& ds = log.Dataset();
        for (ds.First(); !ds.Eof(); ds.Next())
            contents << ds.FieldByName(u"Content").AsString();
        return contents;
    }
};

TEST_F(SmsLogOnServer, LoadsOnceKeepsTheTenNewestAndSavesNothingWhenEmpty) {
    Seed(OperatorId(), 3, QStringLiteral("old"));
    Seed(QStringLiteral("999"), 2, QStringLiteral("other"));
    // A baseline taken before the first GetSmsLog, so exactly one more ybOpenSql call shows the
    // second GetSmsLog reused the loaded log.
    const int queries = server_.CallCount(QStringLiteral("ybOpenSql"));
    TybSmsLog& log = GetSmsLog();
    EXPECT_EQ(Contents(log), (QStringList{"old0", "old1", "old2"}));
    GetSmsLog();
    EXPECT_EQ(server_.CallCount(QStringLiteral("ybOpenSql")), queries + 1) << "loaded once";

    // Zero-padded names new00..new10 with seconds 0..10 make content order match time order.
    for (int i = 0; i < 11; ++i)
        log.AddSent(QStringLiteral("13912345601"),
                    QStringLiteral("new%1").arg(i, 2, 10, QChar(u'0')), OperatorId(),
                    EncodeDateTime(2024, 5, 17, 10, 30, i));
    log.AddReceived(QStringLiteral("13912345602"), QStringLiteral("midnight"), OperatorId(),
                    EncodeDate(2024, 5, 18));
    // 3 loaded + 11 sent + 1 received = 15.
    ASSERT_EQ(log.Dataset().RecordCount(), 15);
    log.Dataset().Last();
    EXPECT_EQ(log.Dataset().FieldByName(u"SendTime").AsString(), "2024-05-18");
    EXPECT_EQ(log.Dataset().FieldByName(u"Type").AsString(), "0");
    // After this, save trims 14 rows to the ten newest, dropping old0..old2 and new00.
    log.Dataset().Delete();  // 14 rows

    SaveSmsLog(log);
    EXPECT_EQ(log.Dataset().RecordCount(), 10);
    QStringList newest;
    for (int i = 1; i < 11; ++i)
        newest << QStringLiteral("new%1").arg(i, 2, 10, QChar(u'0'));
    EXPECT_EQ(StoredContents(OperatorId()), newest);
    // Another operator's rows survive the save.
    EXPECT_EQ(StoredContents(QStringLiteral("999")), (QStringList{"other0", "other1"}));

    // An empty log leaves the table alone, without a call.
    log.Dataset().EmptyDataSet();
    // Counters taken just before the empty save prove it made no server calls.
    const int statements = server_.CallCount(QStringLiteral("ybDoSql"));
    const int inserts = server_.CallCount(QStringLiteral("ybDatasetInsertIdentity"));
    SaveSmsLog(log);
    EXPECT_EQ(server_.CallCount(QStringLiteral("ybDoSql")), statements);
    EXPECT_EQ(server_.CallCount(QStringLiteral("ybDatasetInsertIdentity")), inserts);
    EXPECT_EQ(StoredContents(OperatorId()).size(), 10);
}

TEST_F(SmsLogOnServer, BelongsToOneOperatorAndReloadsForAnother) {
    const QString operatorId = OperatorId();
    Seed(operatorId, 2, QStringLiteral("oper"));
    EXPECT_EQ(Contents(GetSmsLog()), (QStringList{"oper0", "oper1"}));

    // Signing in as a different account changes OperatorId, so the next GetSmsLog must load that
    // operator's rows.
    SignIn(QStringLiteral("13800138000"), QStringLiteral("demo123"));  // the administrator
    const QString adminId = OperatorId();
    ASSERT_NE(adminId, operatorId);
    Seed(adminId, 1, QStringLiteral("admin"));
    TybSmsLog& log = GetSmsLog();
    EXPECT_EQ(Contents(log), QStringList{"admin0"});
    EXPECT_EQ(log.OperId(), adminId);
    log.AddSent(QStringLiteral("13912345601"), QStringLiteral("admin1"), adminId, Now());
    SaveSmsLog(log);
    // The save replaces the operator's rows rather than appending to them, so admin0 is stored
    // only once.
    EXPECT_EQ(StoredContents(adminId), (QStringList{"admin0", "admin1"})) << "nothing doubled";
    EXPECT_EQ(StoredContents(operatorId), (QStringList{"oper0", "oper1"}));
}

TEST_F(SmsLogOnServer, AFailedLoadIsTriedAgainAndSavesNothing) {
    Seed(OperatorId(), 2, QStringLiteral("kept"));
    // Makes the next ybOpenSql raise; the later successful GetSmsLog shows the failure was not
    // kept as a loaded state.
    server_.Control(QStringLiteral("raise"),
                    {{QStringLiteral("method"), QStringLiteral("ybOpenSql")},
                     {QStringLiteral("message"), QStringLiteral("断开")}});
    EXPECT_THROW(GetSmsLog(), Exception);
    TybSmsLog& log = GetSmsLog();
    EXPECT_TRUE(log.Loaded());
    EXPECT_EQ(Contents(log), (QStringList{"kept0", "kept1"}));

    // A log that never loaded does not replace the stored rows.
    TybSmsLog unloaded;
    unloaded.AddSent(QStringLiteral("13912345601"), QStringLiteral("lost"), OperatorId(), Now());
    SaveSmsLog(unloaded);
    EXPECT_EQ(StoredContents(OperatorId()), (QStringList{"kept0", "kept1"}));
}

}  // namespace
}  // namespace yb
