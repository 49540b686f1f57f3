/*
 * Builds the shared server state over a data folder and keeps the current session and clock. The
 * engine reads time through Now(), so a clock fixed by SetClock also reaches SQL. The session is
 * restored from the store at start and written back by SetSession.
 */
#include "server/core/ServerContext.h"

#include "platform/win/Clock.h"
#include "server/core/ServerSettings.h"

#include <QDir>
#include <QFile>

namespace yb {

TServerContext::TServerContext(const QString& dataFolder, TServerLog& log)
    : dataFolder_(dataFolder), log_(log), engine_(std::make_unique<SqlEngine>(dataFolder)) {
    engine_->SetClock([this] { return Now(); });
    // The server-only store holds hashes and the SMS account's password: owner only.
    QFile::setPermissions(QDir(dataFolder).filePath(QStringLiteral("server.db")),
                          QFile::ReadOwner | QFile::WriteOwner);
    SealSmsAccountPassword(engine_->Store());
    const ServerStore& store = engine_->Store();
    // A missing setting reads as empty text, which converts to 0, that is, no session.
    session_.AccountId =
        store.Setting(QStringLiteral("Session.AccountId")).value_or(QString()).toLongLong();
    session_.OperatorId =
        store.Setting(QStringLiteral("Session.OperatorId")).value_or(QString()).toLongLong();
}

void TServerContext::SetSession(const TServerSession& session) {
    ServerStore& store = engine_->Store();
    // The store is written before the member, so a restart sees the same session.
    store.SetSetting(QStringLiteral("Session.AccountId"), QString::number(session.AccountId));
    store.SetSetting(QStringLiteral("Session.OperatorId"), QString::number(session.OperatorId));
    session_ = session;
}

TDateTime TServerContext::Now() const {
    return clock_ ? *clock_ : yb::Now();
}

}  // namespace yb
