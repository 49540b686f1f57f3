// The import wizard in save mode against the real mvServer on loopback: a 100,000-row GBK CSV
// with the ten captions opened (preview and mapping), imported (result filled, all marked) and
// saved without a group to "保存完毕"; against a bare load of the same file (read, decode,
// split at commas) inserted with one prepared statement into a fresh file with the sms.db
// schema in the same folder, one transaction per 100 rows (the save's commits). A 10 ms timer
// probes how live the window stays: the longest gap between its ticks in each step and the
// number of increasing bar values seen in the import and save loops. At the end the heap the
// client holds after the import (bytes in use, against the start) is compared with the same
// rows loaded into a plain dataset in a fresh process of this program.
//
// --rows=N imports N rows instead of 100,000 (the goals hold at 100,000 and 1,000,000).

#include "ClientSignIn.h"
#include "bench/BenchTiming.h"
#include "client/messaging/importexport/fuImportExport.h"
#include "client/messaging/uProgress.h"
#include "client/service/uSmsCom.h"
#include "platform/data/DBClient.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/GbkCodec.h"
#include "server/sql/SmsDatabase.h"
#include "support/ServerProcess.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <vector>

#include <malloc.h>

namespace {

using namespace yb;

int kRows = 100'000;
const QString kMobile = QStringLiteral("13800138078");
const QString kPassword = QStringLiteral("bench123");

QByteArray csvFile() {
    static const QString surnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗");
    static const QString given = QStringLiteral("伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超霞");
    QString text = QStringLiteral("姓名,昵称,性别,移动电话,固定电话,生日,公司,部门,职务,备注\r\n");
    for (int i = 0; i < kRows; ++i) {
        text += QString(surnames[i % surnames.size()]) + given[(i / 7) % given.size()] +
                QString::number(i) + QStringLiteral(",,") +
                (i % 2 ? QStringLiteral("男") : QStringLiteral("女")) + u',' +
                QStringLiteral("137%1").arg(i, 8, 10, QLatin1Char('0')) + u',' +
                QStringLiteral("021-6%1").arg(i, 7, 10, QLatin1Char('0')) + u',' +
                (i % 5 ? QString() : QStringLiteral("1980-01-%1").arg(1 + i % 28)) +
                QStringLiteral(",上海华联,销售部,经理,\r\n");
    }
    return toGbk(text);
}

// Ten values per row from the file, one prepared statement, `perCommit` rows per transaction.
double bareMs(const QString& folder, const QString& csv, int perCommit) {
    static int file = 0;
    const QString path = QDir(folder).filePath(QStringLiteral("bare%1.db").arg(++file));
    double ms = 0;
    {
        SmsDatabase bare(path);
        QElapsedTimer timer;
        timer.start();
        QFile in(csv);
        if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("csv");
        const QStringList lines = fromGbk(in.readAll()).split(QStringLiteral("\r\n"));
        const SqliteStatement statement = PrepareSqlite(
            bare.Handle(),
            QStringLiteral("INSERT INTO sms_Contactor (FullName, NickName, Sex, Mobile, Phone, "
                           "Birthday, Company, Department, Duty, Comment) VALUES "
                           "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        std::unique_ptr<SqliteTransaction> transaction;
        int inTransaction = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            if (lines[i].isEmpty()) continue;
            if (!transaction) transaction = std::make_unique<SqliteTransaction>(bare.Handle());
            const QStringList cells = lines[i].split(u',');
            QVariantList values;
            for (int c = 0; c < 10; ++c)
                values.append(cells.value(c));
            sqlite3_reset(statement.get());
            BindSqliteValues(statement.get(), values);
            while (StepSqlite(statement.get())) {
            }
            if (++inTransaction == perCommit) {
                transaction->Commit();
                transaction.reset();
                inTransaction = 0;
            }
        }
        if (transaction) transaction->Commit();
        ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    }
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(path + suffix);
    return ms;
}

// Heap bytes in use in this process (all arenas and mapped blocks).
double heapBytesInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// The rows of the CSV (without its caption line) loaded into a plain dataset of ten string
// fields: the heap bytes the dataset holds.
double plainDatasetBytes(const QString& csv) {
    TDataPacketTable table;
    for (const char* name : {"FullName", "NickName", "Sex", "Mobile", "Phone", "Birthday",
                             "Company", "Department", "Duty", "Comment"})
        table.Fields.push_back({QString::fromLatin1(name), ftWideString, 100});
    const double before = heapBytesInUse();
    TClientDataSet dataSet;
    {
        QFile in(csv);
        if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("csv");
        const QStringList lines = fromGbk(in.readAll()).split(QStringLiteral("\r\n"));
        for (qsizetype i = 1; i < lines.size(); ++i) {
            if (lines[i].isEmpty()) continue;
            const QStringList cells = lines[i].split(u',');
            for (int c = 0; c < 10; ++c)
                table.Cells.emplace_back(cells.value(c));
            ++table.RowCount;
        }
    }
    table.Cells.shrink_to_fit();
    dataSet.LoadTable(std::move(table));
    return heapBytesInUse() - before;
}

// The plain dataset's bytes, measured in a fresh process of this program.
double plainDatasetBytesInChild(const QString& csv) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral("/proc/self/exe"), {QStringLiteral("--plain-dataset=") + csv});
    if (!child.waitForFinished(30 * 60 * 1000) || child.exitCode() != 0) {
        std::fprintf(stderr, "the plain dataset's process failed or took over 30 minutes\n");
        return std::numeric_limits<double>::quiet_NaN();
    }
    return child.readAllStandardOutput().trimmed().toDouble();
}

// The 10 ms probe: tick times, and the bar's increasing values per step.
struct TProbe {
    QElapsedTimer Clock;
    std::vector<qint64> Ticks;
    int Step = 0;
    std::vector<int> Rises = std::vector<int>(4, 0);
    std::vector<qint64> LongestGap = std::vector<qint64>(4, 0);
    int LastValue = -1;
    qint64 LastTick = -1;
};

}  // namespace

int main(int argc, char** argv) {
    bench::StartBenchmark(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument.startsWith("--rows=")) kRows = argument.mid(7).toInt();
        if (argument.startsWith("--plain-dataset=")) {
            std::printf("%.0f\n", plainDatasetBytes(QString::fromLocal8Bit(argument.mid(16))));
            return 0;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    test::ScopedSettingsRoot settings;
    test::ServerProcess server(test::ServerProcessOptions{.Demo = true});
    const QJsonObject demo = server.Control(QStringLiteral("seed-demo"));
    server.Control(QStringLiteral("operator"), {{QStringLiteral("accountId"), demo[u"accountId"]},
                                                {QStringLiteral("mobile"), kMobile},
                                                {QStringLiteral("password"), kPassword}});
    CreateROClient().GetService(server.Host(), server.Port());
    bench::SignInOperator(kMobile, kPassword);
    GetClientAppInfo().FServerHost = server.Host();

    const QString csv = QDir(server.DataFolder()).filePath(QStringLiteral("contacts.csv"));
    {
        QFile out(csv);
        if (!out.open(QIODevice::WriteOnly)) return 1;
        out.write(csvFile());
    }
    QStringList boxes;
    ScopedMessageBoxPresenter presenter([&](const TMessageBoxRequest& request) {
        boxes << request.Text;
        return int(IDYES);
    });
    TRecordedFileDialogs dialogs;
    dialogs.Answer(csv);

    const double heapAtStart = heapBytesInUse();
    TfmImportExport form(false, SaveModeTypeMask(WindowsMajorVersion()));
    form.resize(620, 420);
    form.show();
    form.findChild<QListWidget*>(QStringLiteral("lstActionType"))->setCurrentRow(1);
    const auto click = [&form](const char* name) {
        form.findChild<QAbstractButton*>(QString::fromLatin1(name))->click();
    };
    click("btnNext");
    QApplication::processEvents();

    TProbe probe;
    auto* bar = form.findChild<QProgressBar*>(QStringLiteral("pbProgress"));
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = probe.Clock.elapsed();
        if (probe.LastTick >= 0)
            probe.LongestGap[std::size_t(probe.Step)] =
                std::max(probe.LongestGap[std::size_t(probe.Step)], now - probe.LastTick);
        probe.LastTick = now;
        int value = -1;
        if (probe.Step == 1) value = bar->value();
        if (probe.Step == 2 && ProgressWindow()) value = ProgressWindow()->Position();
        if (value > probe.LastValue) {
            ++probe.Rises[std::size_t(probe.Step)];
            probe.LastValue = value;
        }
    });
    const auto step = [&](int index) {
        probe.Step = index;
        probe.LastValue = -1;
        probe.LastTick = probe.Clock.elapsed();
    };
    probe.Clock.start();
    timer.start();
    QElapsedTimer total;
    total.start();
    step(0);
    click("btnOpen");  // preview and mapping
    const double openMs = double(total.nsecsElapsed()) / 1e6;
    step(1);
    click("btnNext");  // the import
    const double importMs = double(total.nsecsElapsed()) / 1e6 - openMs;
    step(2);
    click("btnNext");  // the save, to its box
    const double wizardMs = double(total.nsecsElapsed()) / 1e6;
    timer.stop();
    const double heapAtEnd = heapBytesInUse();
    if (boxes.isEmpty() || boxes.last() != QStringLiteral("保存完毕"))
        std::fprintf(stderr, "unexpected end: %s\n", qPrintable(boxes.join(u" | ")));

    const double bare = bareMs(server.DataFolder(), csv, 100);
    const double bareOne = bareMs(server.DataFolder(), csv, kRows + 1);
    std::printf("wizard, %d rows: open %.1f ms, import %.1f ms, save %.1f ms, total %.1f ms\n",
                kRows, openMs, importMs, wizardMs - openMs - importMs, wizardMs);
    std::printf("bare load and insert, a transaction per 100 rows: %.1f ms\n", bare);
    std::printf("bare load and insert, one transaction (for information): %.1f ms\n", bareOne);
    bench::PrintGoal("wizard / bare", wizardMs, bare, 3.0);
    const char* names[] = {"open", "import loop", "save loop"};
    for (int i = 0; i < 3; ++i)
        std::printf("%s: longest gap between 10 ms ticks %lld ms, bar values rising %d\n", names[i],
                    static_cast<long long>(probe.LongestGap[std::size_t(i)]),
                    probe.Rises[std::size_t(i)]);
    for (int i = 1; i < 3; ++i) {
        const QByteArray gap = QByteArray(names[i]) + ": longest gap between ticks";
        const QByteArray rises = QByteArray(names[i]) + ": bar values rising";
        bench::PrintValueGoal(gap.constData(), double(probe.LongestGap[std::size_t(i)]), "ms",
                              200.0);
        bench::PrintValueGoal(rises.constData(), double(probe.Rises[std::size_t(i)]), "", 20.0,
                              bench::TGoal::AtLeast);
    }
    const double plainBytes = plainDatasetBytesInChild(csv);
    std::printf("heap held after the import %.1f MB, the rows in a plain dataset %.1f MB\n",
                (heapAtEnd - heapAtStart) / 1e6, plainBytes / 1e6);
    bench::PrintRatioGoal("client heap after the import / plain dataset",
                          (heapAtEnd - heapAtStart) / plainBytes, 2.0);
    return 0;
}
