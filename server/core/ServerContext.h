#pragma once

// The state one server shares between its relay methods and test controls: the SQL engine and its
// databases, the log, the session, the clock and the lock. Everything under server/core that
// handles a request takes it.

#include "platform/win/DateTime.h"
#include "server/core/ServerLog.h"
#include "server/sql/SqlEngine.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace yb {

// The one current session of the server, as the local server keeps it: the main account and
// the operator set by ybSetOperator or ybSetCurrentOperator (0 = none). It is kept in the
// store, so that the clients signed in go on as that operator after a restart.
struct TServerSession {
    qint64 AccountId = 0;
    qint64 OperatorId = 0;
};

// What the relay methods and the test controls share: the databases of the data folder and
// the log. One request at a time uses it: the listener holds Mutex() around every relay call
// and every test control, but for the methods marked to run beside other calls (which take
// the lock themselves for whatever else they touch).
class TServerContext {
public:
    TServerContext(const QString& dataFolder, TServerLog& log);

    SqlEngine& Engine() { return *engine_; }
    ServerStore& Store() { return engine_->Store(); }
    TServerLog& Log() { return log_; }
    const QString& DataFolder() const { return dataFolder_; }
    std::mutex& Mutex() { return mutex_; }
    const TServerSession& Session() const { return session_; }
    void SetSession(const TServerSession& session);

    // Marks a method whose handler may run without Mutex(), beside other calls; set while the
    // handlers are made, before the first call.
    void RunBesideOtherCalls(const QByteArray& method) { besideOthers_.insert(method); }
    bool RunsBesideOtherCalls(const QByteArray& method) const {
        return besideOthers_.contains(method);
    }

    // The server's clock: the time fixed by the test controls, else the wall clock.
    TDateTime Now() const;
    void SetClock(std::optional<TDateTime> fixed) { clock_ = fixed; }
    // The mobiles allowed to query each code (upper case), as last bound.
    QHash<QString, QSet<QString>>& QueryCodeMobiles() { return queryCodeMobiles_; }

private:
    QString dataFolder_;
    TServerLog& log_;
    std::unique_ptr<SqlEngine> engine_;
    std::mutex mutex_;
    TServerSession session_;
    QSet<QByteArray> besideOthers_;
    std::optional<TDateTime> clock_;
    QHash<QString, QSet<QString>> queryCodeMobiles_;
};

}  // namespace yb
