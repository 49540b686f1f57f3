#include "server/core/StatementPacket.h"

#include "platform/data/DataPacket.h"
#include "platform/remoting/BinMessage.h"
#include "platform/remoting/DeflateAhead.h"
#include "server/core/ResultPacket.h"
#include "server/sql/SqliteConnection.h"
#include "support/ZlibReadBack.h"

#include <gtest/gtest.h>

#include <thread>

namespace yb {
namespace {

// A result column read both ways: in one pass, and the general way (stepped again).
struct TBothWays {
    QByteArray OnePass;
    QByteArray General;
    bool WasOnePass = false;
};

QByteArray PacketOrError(const std::function<QByteArray()>& make) {
    try {
        return make();
    } catch (const Exception& error) {
        return "raised: " + error.Message().toUtf8();
    }
}

class StatementPacketTest : public ::testing::Test {
protected:
    SqliteConnection db = OpenSqlite(QStringLiteral(":memory:"), SqliteOpenMode::Create);

    TBothWays Read(const QString& sql) {
        const SqliteStatement statement = PrepareSqlite(db.get(), sql);
        TStatementPacket packet;
        packet.Read(statement.get());
        TBothWays both;
        both.WasOnePass = packet.OnePass();
        both.OnePass = PacketOrError([&] { return packet.Finish(); });
        sqlite3_reset(statement.get());
        both.General =
            PacketOrError([&] { return ResultSetToPacket(ReadSqliteResult(statement.get())); });
        return both;
    }
};

// One column of each declared type, filled with values of one or several storage classes
// (SQLite's column affinity converts some on the way in, as it would for the client's SQL).
TEST_F(StatementPacketTest, EqualsTheGeneralPathForEveryTypeAndMixOfValues) {
    struct TValues {
        const char* Name;
        const char* Values;  // the VALUES rows of the insert
    };
    const TValues valueSets[] = {
        {"small integers", "(1), (-5), (NULL), (2147483647), (-2147483648)"},
        {"large integers", "(1), (5000000000), (NULL)"},
        {"reals", "(1.5), (NULL), (2), (-0.25), (1e300)"},
        {"infinity", "(1e999), (-1e999), (0)"},
        {"texts", "('abc'), ('张三 李四'), (''), (NULL), ('  trailing  ')"},
        {"date texts", "('2024-02-29 23:59:59'), ('2008-05-17'), (NULL)"},
        {"no date text", "('2024-02-29 23:59:59'), ('abc')"},
        {"blobs", "(x'00ff10'), (x''), (NULL)"},
        {"mixed", "(1), (2.5), ('x'), (NULL), (x'01'), ('12'), (5000000000), ('2008-05-17')"},
        {"odd UTF-8",
         "(CAST(x'efbbbf41' AS TEXT)), (CAST(x'ff41' AS TEXT)), (CAST(x'41e4b8' AS TEXT)), "
         "(CAST(x'c0af' AS TEXT)), (CAST(x'eda080' AS TEXT)), (CAST(x'f09f9880' AS TEXT)), "
         "(CAST(x'efbfbf' AS TEXT)), (CAST(x'f4908080' AS TEXT)), ('a' || char(0) || 'b'), "
         "(CAST(x'e4b889e4' AS TEXT))"},
        {"long text", "(printf('%.5000c', '长')), ('short')"},
        // Runs of eight plain bytes next to every kind of sequence, at either end.
        {"plain runs",
         "('abcdefgh'), ('abcdefghi张'), ('张abcdefgh李'), ('abcdefg' || char(128)), "
         "(CAST(x'4142434445464748efbbbf4142434445464748' AS TEXT)), "
         "(CAST(x'41424344454647e4b8' AS TEXT)), (CAST(x'4142434445464748eda080' AS TEXT)), "
         "(CAST(x'4142434445464748f09f98804142434445464748' AS TEXT)), "
         "(CAST(x'41424344454647488041' AS TEXT)), ('张三李四王五赵六钱七孙八')"},
        // Runs of sixteen plain bytes, whole, cut short by every kind of sequence at each
        // place of the sixteen, and at the very end.
        {"sixteen-byte runs",
         "('0123456789abcdef'), ('0123456789abcdefg'), ('0123456789abcde张'), "
         "('张0123456789abcdef李0123456789abcdef0123456789abcdef'), "
         "('0123456789abcdef' || char(128) || '0123456789abcdef'), "
         "(CAST(x'303132333435363738393031323334e4b8' AS TEXT)), "
         "(CAST(x'3031323334353637383930313233343536efbbbf41' AS TEXT)), "
         "(CAST(x'30313233343536373839303132333435eda0803031323334353637383930313233343536' AS "
         "TEXT)), (CAST(x'303132333435363738393031323334f09f9880' AS TEXT)), "
         "(CAST(x'3031323334353637ff3930313233343536' AS TEXT)), "
         "(printf('%.40c', 'a') || '中'), ('a1张b2李c3王d4赵e5钱f6孙g7周h8吴i9郑j0')"},
    };
    const char* declaredTypes[] = {"INTEGER",  "BIT",        "REAL", "NUMERIC(10,2)",
                                   "DATETIME", "VARCHAR(5)", "TEXT", "BLOB",
                                   "",         "JSON"};
    for (const char* declared : declaredTypes) {
        for (const TValues& values : valueSets) {
            SCOPED_TRACE(std::string(declared) + " column, " + values.Name);
            ExecSqlite(db.get(), "DROP TABLE IF EXISTS t");
            ExecSqlite(db.get(), QStringLiteral("CREATE TABLE t (v %1)")
                                     .arg(QLatin1String(declared))
                                     .toUtf8()
                                     .constData());
            ExecSqlite(db.get(), QStringLiteral("INSERT INTO t VALUES %1")
                                     .arg(QLatin1String(values.Values))
                                     .toUtf8()
                                     .constData());
            const TBothWays both = Read(QStringLiteral("SELECT v FROM t ORDER BY rowid"));
            EXPECT_FALSE(both.General.startsWith("raised"));
            EXPECT_EQ(both.OnePass, both.General);
        }
    }
}

// The values the server's tables hold go in one pass; a value that changes its column's
// type, a column without a known declared type and a statement that changes data go the
// general way, with the whole result.
TEST_F(StatementPacketTest, TakesOnePassWhereTheDeclaredTypesHold) {
    ExecSqlite(db.get(),
               "CREATE TABLE c (Id INTEGER PRIMARY KEY, Name VARCHAR(50), Sex VARCHAR(4), "
               "Fee REAL, Sent BIT, Born DATETIME, Photo BLOB, a1 INTEGER, a2 INTEGER, "
               "a3 INTEGER, a4 INTEGER)");
    ExecSqlite(db.get(),
               "INSERT INTO c VALUES (1, '张三', NULL, 1.5, 1, '1980-01-02', x'01', NULL, 2, "
               "NULL, 4), (2, NULL, '女', 2, 0, NULL, NULL, 1, NULL, 3, NULL), "
               "(3, 'x', 'y', NULL, NULL, 39585.5, x'', NULL, NULL, NULL, NULL)");
    const struct {
        const char* Sql;
        bool OnePass;
        int Rows;
    } cases[] = {
        {"SELECT * FROM c ORDER BY Id", true, 3},
        {"SELECT Name, Id FROM c WHERE Id > 5", true, 0},
        {"SELECT Id, Id * 2 FROM c", false, 3},          // an expression has no declared type
        {"SELECT Name AS n, Sex AS N FROM c", true, 3},  // the same name twice: both raise
        {"UPDATE c SET Fee = Fee + 1 RETURNING Id, Fee", false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        const TBothWays both = Read(QString::fromLatin1(c.Sql));
        EXPECT_EQ(both.WasOnePass, c.OnePass);
        if (QByteArrayView(c.Sql).startsWith("UPDATE")) {
            // Stepped once only: the reader's rows show the first increment.
            const TDataPacketTable table = DecodeDataPacket(both.OnePass);
            EXPECT_EQ(table.RowCount, c.Rows);
            EXPECT_EQ(table.Cell(0, 1).toDouble(), 2.5);
            continue;
        }
        EXPECT_EQ(both.OnePass, both.General);
        if (!both.OnePass.startsWith("raised")) {
            EXPECT_EQ(DecodeDataPacket(both.OnePass).RowCount, c.Rows);
        }
    }

    // Text in an integer column, after rows already written in one pass: the whole result
    // is read again the general way.
    ExecSqlite(db.get(), "INSERT INTO c (Id, a1) VALUES (4, 'not a number')");
    const TBothWays mixed = Read(QStringLiteral("SELECT Id, a1 FROM c ORDER BY Id"));
    EXPECT_FALSE(mixed.WasOnePass);
    EXPECT_EQ(mixed.OnePass, mixed.General);
    const TDataPacketTable table = DecodeDataPacket(mixed.OnePass);
    EXPECT_EQ(table.RowCount, 4);
    EXPECT_EQ(table.Fields[1].DataType, ftString);
}

// Chinese text goes four characters at a time where it can: every kind of sequence that ends
// such a group (plain bytes, two- and four-byte sequences, code points at the edges of the
// group's range, ill-formed and cut-off bytes) at each place of a group and at the end; plain
// text goes sixteen or eight bytes at a time, its last bytes together.
TEST_F(StatementPacketTest, TextEqualsTheGeneralPathWhereverAGroupStops) {
    const QByteArray chinese = QByteArrayLiteral("张三李四王五赵六钱七孙八周九吴十");
    const char* stoppers[] = {
        "41",        // plain
        "c3a9",      // two bytes
        "f09f9880",  // four bytes
        "e0a080",    // U+0800, the lowest
        "e09fbf",    // overlong
        "ed9fbf",    // U+D7FF, the highest
        "eda080",    // a surrogate
        "ee8080",    // U+E000
        "efbbbf",    // byte order mark
        "efb790",    // non-character U+FDD0
        "efbc8c",    // U+FF0C
        "efbfbf",    // U+FFFF
        "e4b841",    // a plain byte instead of the last
        "e441b8",    // a plain byte instead of the second
        "f4b8ad",    // a four-byte lead with two continuation bytes
        "80",        // a lone continuation byte
        "e4b8",      // cut off
    };
    ExecSqlite(db.get(), "CREATE TABLE t (v VARCHAR(100))");
    QByteArray rows;
    for (const char* stopper : stoppers) {
        const QByteArray odd = QByteArray::fromHex(stopper);
        // 0..15 characters before (every place within a group of four, and a group or more
        // ahead), the rest of the text or nothing after.
        for (qsizetype before = 0; before <= 15; ++before) {
            for (const qsizetype after : {qsizetype{0}, qsizetype{1}, qsizetype{8}}) {
                const QByteArray text = chinese.left(3 * before) + odd + chinese.left(3 * after);
                rows += (rows.isEmpty() ? "" : ", ") + QByteArray("(CAST(x'") + text.toHex() +
                        "' AS TEXT))";
            }
        }
    }
    // Plain runs of every length up to a sixteen-byte group and more, after and before other
    // text (the last plain bytes of a text are widened together with some done before them).
    const QByteArray plain = QByteArrayLiteral("0123456789abcdefghij");
    const QByteArray neighbours[] = {"",
                                     "x",
                                     QByteArray("张"),
                                     QByteArray("张三李四"),
                                     QByteArray::fromHex("c3a9"),
                                     QByteArray::fromHex("efbbbf")};
    qsizetype plainRows = 0;
    for (const QByteArray& neighbour : neighbours) {
        for (qsizetype length = 1; length <= plain.size(); ++length) {
            for (const QByteArray& text :
                 {neighbour + plain.left(length), plain.left(length) + neighbour,
                  neighbour + plain.left(length) + neighbour}) {
                rows += ", (CAST(x'" + text.toHex() + "' AS TEXT))";
                ++plainRows;
            }
        }
    }
    ExecSqlite(db.get(), ("INSERT INTO t VALUES " + rows).constData());
    const TBothWays both = Read(QStringLiteral("SELECT v FROM t ORDER BY rowid"));
    EXPECT_TRUE(both.WasOnePass);
    EXPECT_FALSE(both.General.startsWith("raised"));
    EXPECT_EQ(both.OnePass, both.General);
    EXPECT_EQ(DecodeDataPacket(both.OnePass).RowCount, std::size(stoppers) * 16 * 3 + plainRows);
}

// A large answer read where compression ahead is wanted: its rows are compressed on a helper
// while they are read (the packet growing under it from nothing, on a new thread), the packet
// is the same, and the framed answer is one zlib stream, the heads stored in front of the
// rows compressed ahead, that any zlib reads back to the plain answer. Where it isn't wanted
// (an answer sent plain) the body is compressed whole.
TEST_F(StatementPacketTest, RowsCompressedAheadGiveTheSameAnswer) {
    TDeflateAhead::StartHelpers(2);
    ExecSqlite(db.get(), "CREATE TABLE c (Id INTEGER, Name VARCHAR(20), Note VARCHAR(200))");
    ExecSqlite(db.get(),
               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
               "INSERT INTO c SELECT i, '张三' || i, printf('note %d %.*c', i, i % 40, '长') "
               "FROM n");
    const QString sql = QStringLiteral("SELECT * FROM c ORDER BY Id");
    const SqliteStatement general = PrepareSqlite(db.get(), sql);
    TBinMessage plainAnswer;
    plainAnswer.InitializeAnswer();
    plainAnswer.Write("Result", TROType::Variant,
                      ResultSetToPacket(ReadSqliteResult(general.get())));
    const QByteArray plainBody = plainAnswer.Finalize().mid(6);
    // Several times the size from which rows are compressed ahead.
    ASSERT_GT(plainBody.size(), 800'000);

    for (const bool wanted : {true, false}) {
        SCOPED_TRACE(wanted ? "compressed ahead" : "compressed whole");
        // A helper that has not woken by the end is not waited for (the body is then
        // compressed whole): reads until one is joined (a loaded machine may take a few), every
        // one right.
        int joined = 0;
        for (int read = 0; read < (wanted ? 200 : 3) && joined == 0; ++read) {
            QByteArray framed;
            std::thread([&] {
                const TDeflateAheadScope scope(wanted);
                const SqliteStatement statement = PrepareSqlite(db.get(), sql);
                TStatementPacket packet;
                packet.Read(statement.get());
                TBinMessage answer;
                answer.SetUseCompression(true);
                answer.InitializeAnswer();
                answer.Write("Result", TROType::Variant, packet.Finish());
                framed = answer.FinalizeAndClear();
            }).join();
            if (test::OpensWithStoredBlock(framed)) ++joined;
            ASSERT_EQ(test::ZlibMessageBody(framed, plainBody.size()), plainBody);
            EXPECT_LT(framed.size(), plainBody.size() / 3);
        }
        if (wanted) {
            EXPECT_GT(joined, 0);
        } else {
            EXPECT_EQ(joined, 0);
        }
    }
}

}  // namespace
}  // namespace yb
