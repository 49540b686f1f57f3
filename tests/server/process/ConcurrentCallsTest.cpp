// Many callers at once against the real server: reads run beside writes and session changes,
// and none of them ever sees half of another's work.

#include "DemoServerFixture.h"
#include "server/sql/SqliteConnection.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QMap>
#include <QMutex>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace yb {
namespace {

using Clock = std::chrono::steady_clock;

// Runs `work(caller, stop)` on each of `callers` threads, each with a relay client of its
// own, until `duration` has passed; the threads stop when `stop` is set.
void RunCallers(const test::ServerProcess& server, int callers, std::chrono::milliseconds duration,
                const std::function<void(int, IybRService&)>& work) {
    // Every thread gets its own relay client, so no connection is shared between callers.
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(callers));
    // A single deadline is fixed before any thread starts, so threads that start later run for
    // slightly less time.
    const auto end = Clock::now() + duration;
    for (int c = 0; c < callers; ++c) {
        // The lambda captures `end`, `server` and `work` by reference; this holds because every
        // thread is joined before RunCallers returns.
        threads.emplace_back([&, c] {
            TcrROClient client;
            client.GetService(server.Host(), server.Port());
            const std::shared_ptr<IybRService> relay = client.GetRelayService();
            // The deadline is checked only between calls, so a call begun just before it may
            // finish after it.
            while (Clock::now() < end)
                work(c, *relay);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
}

// A batch of writes is marked by OperId: rows in two GO batches of one text, then an update
// of all of them; every third batch ends with a statement that fails, so that none of its
// rows may ever be seen.
constexpr int RowsPerBatch = 8;

// With RowsPerBatch 8, the text is inserts row0–row3, a GO, inserts row4–row7, then the UPDATE
// that tags all eight rows 'whole'. A failing batch also ends with one more insert.
QString WriteText(qint64 marker, bool failing) {
    QStringList statements;
    for (int i = 0; i < RowsPerBatch; ++i) {
        statements.append(QStringLiteral("INSERT INTO sms_Contactor (FullName, OperId) "
                                         "VALUES ('row%1', %2);")
                              .arg(i)
                              .arg(marker));
        // The GO after the fourth insert splits the batch into two parts, so the test also checks
        // that the first part is undone when a later part fails.
        if (i == RowsPerBatch / 2 - 1) statements.append(QStringLiteral("GO"));
    }
    statements.append(
        QStringLiteral("UPDATE sms_Contactor SET NickName = 'whole' WHERE OperId = %1;")
            .arg(marker));
    // This last insert names a column the table lacks and is expected to fail. The readers then
    // require that no row of the batch remains, not even from the half before the GO.
    if (failing)
        statements.append(
            QStringLiteral("INSERT INTO sms_Contactor (NoSuchColumn) "
                           "VALUES (1);"));
    return statements.join(u'\n');
}

TEST(ConcurrentCalls, ReadsBesideWriteBatchesSeeEachBatchWholeOrNotAtAll) {
    test::ServerProcess server;
    constexpr int Callers = 32;
    constexpr int DoSqlWriters = 6;
    constexpr int OpenSqlWriters = 2;  // a ybOpenSql text that writes goes to the writer
    QMutex mutex;
    QMap<qint64, bool> written;  // marker -> whether the batch was to succeed
    QStringList errors;
    std::atomic<int> reads{0};
    std::atomic<int> readRows{0};
    // Each writer's batch counter is indexed by its caller number, and only that thread touches
    // its entry, so no lock is needed.
    std::vector<int> next(Callers, 0);
    // Keeps at most 20 messages so a flood of failures stays readable.
    const auto fail = [&](const QString& text) {
        QMutexLocker lock(&mutex);
        if (errors.size() < 20) errors.append(text);
    };

    RunCallers(server, Callers, std::chrono::milliseconds(3000), [&](int c, IybRService& relay) {
        // Callers 0–5 write through ybDoSql, 6–7 through ybOpenSql, and callers 8–31 only read.
        if (c < DoSqlWriters + OpenSqlWriters) {
            const int k = next[static_cast<std::size_t>(c)]++;
            // Worked example: caller 3's sixth batch (k = 5) gets marker 1030005. The readers
            // recover k as 1030005 % 10000 = 5, and 5 % 3 == 2 marks it as a failing batch. The
            // 1000000 base keeps every marker inside the readers' OperId >= 1000000 query.
            const qint64 marker = 1000000 + static_cast<qint64>(c) * 10000 + k;
            const bool failing = k % 3 == 2;
            const QString text = WriteText(marker, failing);
            const QString error = test::ErrorOf([&] {
                if (c < DoSqlWriters) {
                    relay.ybDoSql(text);
                } else {
                    // The trailing SELECT makes the text a query that also writes, which is the
                    // case the OpenSqlWriters comment covers.
                    relay.ybOpenSql(text + QStringLiteral("\nSELECT COUNT(*) AS N FROM "
                                                          "sms_Contactor"));
                }
            });
            // An empty error means the batch committed, so the outcome is wrong whenever that
            // disagrees with `failing`.
            if (error.isEmpty() == failing)
                fail(QStringLiteral("batch %1: %2").arg(marker).arg(error));
            QMutexLocker lock(&mutex);
            // Records the intended outcome even after a mismatch; the final table check then
            // reports that batch as well.
            written.insert(marker, !failing);
            return;
        }
        try {
            const TDataPacketTable rows = test::Table(relay.ybOpenSql(QStringLiteral(
                "SELECT OperId, NickName FROM sms_Contactor WHERE OperId >= 1000000")));
            QMap<qint64, int> seen;
            for (qsizetype r = 0; r < rows.RowCount; ++r) {
                const qint64 marker = rows.Cell(r, 0).toLongLong();
                // Applies the writers' own rule to the marker: any row from a batch meant to fail
                // must never be visible.
                if (marker % 10000 % 3 == 2)
                    fail(QStringLiteral("rows of failed batch %1 seen").arg(marker));
                // A row without 'whole' means the reader saw the inserts without the UPDATE that
                // ends the same batch.
                if (rows.Cell(r, 1).toString() != u"whole")
                    fail(QStringLiteral("a row of batch %1 seen before its update").arg(marker));
                ++seen[marker];
            }
            for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
                // A count other than 8 means only part of a batch was visible.
                if (it.value() != RowsPerBatch)
                    fail(QStringLiteral("%1 of batch %2 seen").arg(it.value()).arg(it.key()));
            }
            ++reads;
            readRows += static_cast<int>(rows.RowCount);
        } catch (const Exception& e) {
            fail(QStringLiteral("read: ") + e.Message());
        }
    });

    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    EXPECT_GT(reads, 100);
    EXPECT_GT(readRows, 0);  // the reads saw batches, not only an empty table
    // Counts the batches that were meant to commit; the table check below compares against this
    // count.
    const int succeeded = static_cast<int>(std::count(written.cbegin(), written.cend(), true));
    EXPECT_GT(succeeded, 10);
    // The server is stopped with exit code 0 before its database file is opened directly, so
    // nothing is still writing to the file.
    ASSERT_EQ(server.Stop(), 0);

    const SqliteConnection db = OpenSqlite(
        QDir(server.DataFolder()).filePath(QStringLiteral("sms.db")), SqliteOpenMode::ReadOnly);
    EXPECT_EQ(QuerySqlite(db.get(), QStringLiteral("PRAGMA integrity_check")).Rows[0][0],
              QStringLiteral("ok"));
    const SqlResultSet stored = QuerySqlite(
        db.get(), QStringLiteral("SELECT OperId, COUNT(*) FROM sms_Contactor WHERE OperId >= "
                                 "1000000 GROUP BY OperId"));
    QMap<qint64, int> counts;
    for (const QVariantList& row : stored.Rows)
        counts.insert(row[0].toLongLong(), static_cast<int>(row[1].toLongLong()));
    // A batch absent from the table reads as 0, so a committed batch must show all 8 rows and a
    // failed one none.
    for (auto it = written.cbegin(); it != written.cend(); ++it)
        EXPECT_EQ(counts.value(it.key()), it.value() ? RowsPerBatch : 0) << it.key();
    // Together with the loop above, this rules out stored markers that no writer recorded.
    EXPECT_EQ(counts.size(), succeeded);
}

TEST(ConcurrentCalls, SessionChangesAreSeenWholeByOtherCallers) {
    test::ServerProcess server;
    // Two accounts, each with its administrator and its send id: the session's account and
    // operator together give the service number ybGetOperatorSPCodeInfo answers.
    struct TSide {
        QString Account;
        QString Operator;
        QString Info;
    };
    // Both sides are set up through one client, one after the other; each side signs in as its
    // administrator before applying for a send id.
    std::vector<TSide> sides;
    TcrROClient setup;
    setup.GetService(server.Host(), server.Port());
    IybRService& relay = *setup.GetRelayService();
    for (const int n : {1, 2}) {
        TSide side{QStringLiteral("acct%1").arg(n), QStringLiteral("admin%1").arg(n), {}};
        const qint64 accountId = server
                                     .Control(QStringLiteral("account"),
                                              {{QStringLiteral("account"), side.Account},
                                               {QStringLiteral("password"), QStringLiteral("pw")}})
                                     .value(QStringLiteral("id"))
                                     .toInteger();
        server.Control(QStringLiteral("operator"),
                       {{QStringLiteral("accountId"), accountId},
                        {QStringLiteral("name"), side.Operator},
                        {QStringLiteral("mobile"), QStringLiteral("1380000000%1").arg(n)},
                        {QStringLiteral("password"), QStringLiteral("pw")},
                        {QStringLiteral("isAdmin"), true}});
        ASSERT_TRUE(relay.ybSetOperator(side.Account, QStringLiteral("pw"), side.Operator,
                                        QStringLiteral("pw")));
        QString sendId;
        QString error;
        ASSERT_TRUE(relay.ybOperatorSendIdApply(side.Operator, sendId, error))
            << error.toStdString();
        ASSERT_TRUE(relay.ybGetOperatorSPCodeInfo(side.Info, error)) << error.toStdString();
        ASSERT_FALSE(side.Info.isEmpty());
        sides.push_back(side);
    }
    // The two answers must differ, or a reader could not tell which session it saw.
    ASSERT_NE(sides[0].Info, sides[1].Info);

    QMutex mutex;
    QStringList errors;
    std::atomic<int> switches{0};
    std::atomic<int> reads{0};
    // Caller 0 switches the session back and forth while callers 1–8 read the service number
    // through their own clients.
    RunCallers(server, 9, std::chrono::milliseconds(2000), [&](int c, IybRService& caller) {
        QString info;
        QString error;
        bool ok = false;
        if (c == 0) {
            // `switches++ % 2` alternates between the first and second side.
            const TSide& side = sides[static_cast<std::size_t>(switches++ % 2)];
            ok = caller.ybSetOperator(side.Account, QStringLiteral("pw"), side.Operator,
                                      QStringLiteral("pw"));
            // The switcher's info is set to the side it just chose, so only a failed switch counts
            // as an error for it.
            info = side.Info;
        } else {
            ok = caller.ybGetOperatorSPCodeInfo(info, error);
            ++reads;
        }
        // A failed call, or an answer matching neither side, counts as a reader seeing a partial
        // session change.
        if (!ok || (info != sides[0].Info && info != sides[1].Info)) {
            QMutexLocker lock(&mutex);
            if (errors.size() < 20)
                errors.append(QStringLiteral("caller %1: %2 %3").arg(c).arg(info, error));
        }
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // Enough switches and reads must happen for the readers to have overlapped the session
    // changes.
    EXPECT_GT(switches, 10);
    EXPECT_GT(reads, 100);
}

}  // namespace
}  // namespace yb
