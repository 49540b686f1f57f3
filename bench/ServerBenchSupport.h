#pragma once

// What the server benchmarks share: a data folder with seeded contacts, and mvServer started
// on it.

#include "server/sql/SmsDatabase.h"
#include "server/sql/SqliteConnection.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <unistd.h>

namespace yb::bench {

// CPU time (ms) and minor page faults of a process so far, from /proc.
struct TProcessUse {
    double CpuMs = 0;
    long long MinorFaults = 0;
};
inline TProcessUse ProcessUse(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray line = file.readAll();
    // The fields after the command name, which ends at the last ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return {};
    const double tick = 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
    return {(fields[11].toDouble() + fields[12].toDouble()) * tick, fields[7].toLongLong()};
}

// Contacts of realistic shape: Chinese names and companies, mobiles, some empty columns.
inline void SeedContacts(const QString& dataFolder, int rows) {
    QDir().mkpath(dataFolder);
    SmsDatabase sms(QDir(dataFolder).filePath(QStringLiteral("sms.db")));
    sqlite3* db = sms.Handle();
    static const QString surnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗");
    static const QString given = QStringLiteral("伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超霞");
    SqliteTransaction transaction(db);
    const SqliteStatement insert = PrepareSqlite(
        db, QStringLiteral("INSERT INTO sms_Contactor (FullName, NickName, Sex, Mobile, Phone, "
                           "Company, Department, Duty, Birthday, Comment, OperId) "
                           "VALUES (?, '', ?, ?, ?, ?, ?, '', ?, ?, ?)"));
    for (int i = 0; i < rows; ++i) {
        sqlite3_reset(insert.get());
        BindSqliteValues(
            insert.get(),
            {QString(surnames[i % surnames.size()]) + given[(i / 7) % given.size()] +
                 given[(i / 3) % given.size()],
             i % 2 ? QStringLiteral("男") : QStringLiteral("女"),
             QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')),
             i % 3 ? QString() : QStringLiteral("021-6%1").arg(i, 7, 10, QLatin1Char('0')),
             QStringLiteral("上海华联商贸有限公司第%1分公司").arg(i % 40), QStringLiteral("销售部"),
             QStringLiteral("1980-01-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
             i % 5 ? QString() : QStringLiteral("重要客户，请优先联系"), 5});
        while (StepSqlite(insert.get())) {
        }
    }
    transaction.Commit();
}

// mvServer on loopback, without the test controls, over a fresh data folder whose sms.db
// holds `rows` seeded contacts (SeedContacts).
class TSeededServer {
public:
    explicit TSeededServer(int rows)
        : data_(seededFolder(folder_, rows)), server_(options(data_)) {}

    // The data folder, with sms.db.
    const QString& DataFolder() const { return data_; }
    test::ServerProcess& Server() { return server_; }

private:
    static QString seededFolder(const test::TempDir& folder, int rows) {
        const QString data = folder.filePath(QStringLiteral("data"));
        SeedContacts(data, rows);
        return data;
    }
    static test::ServerProcessOptions options(const QString& data) {
        test::ServerProcessOptions options;
        options.DataFolder = data;
        options.TestControls = false;
        return options;
    }

    test::TempDir folder_;
    QString data_;
    test::ServerProcess server_;
};

}  // namespace yb::bench
