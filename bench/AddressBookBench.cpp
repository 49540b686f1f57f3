// The address book against the real mvServer on loopback, one operator with 20,000 contacts
// (unique mobiles, Chinese names), 50 groups and 20,000 links:
//   (a) the contact list created and shown offscreen (query through the relay, grid fill,
//       first paint) against a bare QTableWidget given the same 20,000 x 12 texts and painted;
//   (b) the download merged into an empty address book (download and the three merges)
//       against a bare SQLite bulk insert of the same rows into a fresh file with the sms.db
//       schema in the same folder (one prepared statement and one transaction per table); and
//       the same download again, everything matched;
//   (c) the upload (three queries and the upload call) against the same bulk insert.
// Prints the best of a few rounds and the ratios (goals: (a) <= 2, (b) and (c) <= 3, the
// matched download not slower than the first).

#include "ClientSignIn.h"
#include "ServerBenchSupport.h"
#include "TableWidgetBaseline.h"
#include "bench/BenchTiming.h"
#include "client/messaging/contacts/uSmsContactor.h"
#include "client/service/uSmsCom.h"
#include "platform/ui/MessageBox.h"
#include "server/sql/SmsDatabase.h"
#include "support/ServerProcess.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

using namespace yb;

constexpr int kContacts = 20'000;
constexpr int kGroups = 50;
constexpr int kRounds = 3;
const QString kMobile = QStringLiteral("13800138077");
const QString kPassword = QStringLiteral("bench123");

QString contactName(int i) {
    static const QString surnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗");
    static const QString given = QStringLiteral("伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超霞");
    return QString(surnames[i % surnames.size()]) + given[(i / 7) % given.size()] +
           given[(i / 3) % given.size()] + QString::number(i);
}

// The rows of the address book, as the bulk inserts bind them.
struct TBook {
    std::vector<QVariantList> Contacts;  // FullName ... Comment, OperId
    std::vector<QVariantList> Groups;    // FullName, Comment, OperId
    std::vector<QVariantList> Links;     // GroupId, ContactorId, OperId

    explicit TBook(qint64 operId) {
        for (int i = 0; i < kContacts; ++i) {
            Contacts.push_back(
                {contactName(i), QString(), i % 2 ? QStringLiteral("男") : QStringLiteral("女"),
                 QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')),
                 QStringLiteral("021-6%1").arg(i, 7, 10, QLatin1Char('0')),
                 QStringLiteral("上海华联商贸有限公司第%1分公司").arg(i % 40),
                 QStringLiteral("销售部"), QStringLiteral("经理"),
                 QStringLiteral("1980-01-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')), QString(),
                 operId});
        }
        for (int g = 0; g < kGroups; ++g)
            Groups.push_back({QStringLiteral("分组%1").arg(g), QString(), operId});
        for (int i = 0; i < kContacts; ++i)
            Links.push_back({i % kGroups + 1, i + 1, operId});
    }
};

void insertAll(sqlite3* db, const QString& sql, const std::vector<QVariantList>& rows) {
    SqliteTransaction transaction(db);
    const SqliteStatement statement = PrepareSqlite(db, sql);
    for (const QVariantList& row : rows) {
        sqlite3_reset(statement.get());
        BindSqliteValues(statement.get(), row);
        while (StepSqlite(statement.get())) {
        }
    }
    transaction.Commit();
}

const QString kContactInsert = QStringLiteral(
    "INSERT INTO sms_Contactor (FullName, NickName, Sex, Mobile, Phone, Company, Department, "
    "Duty, Birthday, Comment, OperId) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
const QString kGroupInsert =
    QStringLiteral("INSERT INTO sms_ContactorGroup (FullName, Comment, OperId) VALUES (?, ?, ?)");
const QString kLinkInsert = QStringLiteral(
    "INSERT INTO sms_ContactorGroup_Link (GroupId, ContactorId, OperId) VALUES (?, ?, ?)");

// The bare bulk insert into a fresh file beside the server's sms.db.
double bareInsertMs(const QString& folder, const TBook& book) {
    static int file = 0;
    const QString path = QDir(folder).filePath(QStringLiteral("bare%1.db").arg(++file));
    double ms = 0;
    {
        SmsDatabase bare(path);
        QElapsedTimer timer;
        timer.start();
        insertAll(bare.Handle(), kContactInsert, book.Contacts);
        insertAll(bare.Handle(), kGroupInsert, book.Groups);
        insertAll(bare.Handle(), kLinkInsert, book.Links);
        ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    }
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    return ms;
}

double listMs() {
    QElapsedTimer timer;
    timer.start();
    TfrmSmsContactor form;
    form.resize(760, 460);
    form.show();
    QApplication::processEvents();
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    if (form.Grid().RowCount() != kContacts + 1) std::fprintf(stderr, "unexpected list\n");
    return ms;
}

double tableWidgetMs(const TBook& book) {
    return bench::FillTableWidgetMs({760, 420}, 12, kContacts, [&book](int row, auto&& set) {
        const QVariantList& contact = book.Contacts[std::size_t(row)];
        set(0, QString::number(row + 1));
        for (int col = 1; col < 10; ++col)
            set(col, contact[col - 1].toString());
        set(11, QString::number(row + 1));
    });
}

template <class F>
double timedMs(F&& run) {
    QElapsedTimer timer;
    timer.start();
    run();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    bench::StartBenchmark(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    test::ScopedSettingsRoot settings;
    test::ServerProcess server(test::ServerProcessOptions{.Demo = true});
    const QJsonObject demo = server.Control(QStringLiteral("seed-demo"));
    const qint64 operId =
        server
            .Control(QStringLiteral("operator"), {{QStringLiteral("accountId"), demo[u"accountId"]},
                                                  {QStringLiteral("mobile"), kMobile},
                                                  {QStringLiteral("password"), kPassword}})[u"id"]
            .toInteger();
    const TBook book(operId);
    {
        // The operator's address book, written beside the running server.
        SqliteConnection sms =
            OpenSqlite(QDir(server.DataFolder()).filePath(QStringLiteral("sms.db")),
                       SqliteOpenMode::ReadWrite);
        insertAll(sms.get(), kContactInsert, book.Contacts);
        insertAll(sms.get(), kGroupInsert, book.Groups);
        // The ids are this operator's own: the demo's rows come first.
        std::vector<QVariantList> links;
        const qint64 firstContact =
            QuerySqlite(sms.get(),
                        QStringLiteral("SELECT min(Id) FROM sms_Contactor WHERE OperId=?"),
                        {operId})
                .Rows[0][0]
                .toLongLong();
        const qint64 firstGroup =
            QuerySqlite(sms.get(),
                        QStringLiteral("SELECT min(Id) FROM sms_ContactorGroup WHERE OperId=?"),
                        {operId})
                .Rows[0][0]
                .toLongLong();
        for (int i = 0; i < kContacts; ++i)
            links.push_back({firstGroup + i % kGroups, firstContact + i, operId});
        insertAll(sms.get(), kLinkInsert, links);
    }
    CreateROClient().GetService(server.Host(), server.Port());
    bench::SignInOperator(kMobile, kPassword);
    GetClientAppInfo().FServerHost = server.Host();
    ScopedMessageBoxPresenter boxes([](const TMessageBoxRequest&) { return int(IDYES); });

    double list = 1e300, table = 1e300, upload = 1e300, bare = 1e300, merge = 1e300, again = 1e300;
    TRelayContactorStore store;
    const QString clear =
        QStringLiteral(
            "DELETE FROM sms_ContactorGroup_Link WHERE OperId=%1; DELETE FROM sms_Contactor WHERE "
            "OperId=%1; DELETE FROM sms_ContactorGroup WHERE OperId=%1")
            .arg(operId);
    for (int round = 0; round < kRounds; ++round) {
        list = std::min(list, listMs());
        table = std::min(table, tableWidgetMs(book));
        upload = std::min(upload, timedMs([&] { UploadContactorBook(operId); }));
        bare = std::min(bare, bareInsertMs(server.DataFolder(), book));
        server.Control(QStringLiteral("seed-sql"), {{QStringLiteral("sql"), clear}});
        merge = std::min(merge, timedMs([&] { DownloadContactorBook(operId, false, store); }));
        again = std::min(again, timedMs([&] { DownloadContactorBook(operId, false, store); }));
    }
    TClientDataSet count;
    OpenSql(ContactorListSql(operId), count);
    std::printf("contact list shown (relay query, fill, paint), %d rows: %.1f ms\n", kContacts,
                list);
    std::printf("bare QTableWidget, %d x 12 texts, painted:              %.1f ms\n", kContacts,
                table);
    bench::PrintGoal("(a) list / QTableWidget", list, table, 2.0);
    std::printf("bare SQLite bulk insert %d + %d + %d rows:              %.1f ms\n", kContacts,
                kGroups, kContacts, bare);
    std::printf("download merged into an empty address book:               %.1f ms\n", merge);
    std::printf("same download again, everything matched:                 %.1f ms\n", again);
    std::printf("upload (three queries and the upload call):               %.1f ms\n", upload);
    bench::PrintGoal("(b) merge / bulk insert", merge, bare, 3.0);
    bench::PrintGoal("(b) matched / merge", again, merge, 1.0);
    bench::PrintGoal("(c) upload / bulk insert", upload, bare, 3.0);
    std::printf("contacts after the runs: %d (expected %d)\n", count.RecordCount(), kContacts);
    return 0;
}
