#pragma once

#include "platform/remoting/BinMessage.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

namespace yb {

class TServerContext;

// What the next relay call of a method does instead of (or before) being answered.
enum class TCallAction { Fail, Raise, Delay, Reset };

struct TArmedCall {
    TCallAction Action = TCallAction::Fail;
    QString Text;          // Fail: the error text; Raise: the exception's message
    QByteArray ClassName;  // Raise: the exception's class
    int DelayMs = 0;       // Delay: how long before the call is answered
    int Skip = 0;          // matching calls let through before this one acts
};

// Method name that arms the next call of any method.
inline constexpr char AnyRelayMethod[] = "*";

// The test controls of a server started with --test-controls: named commands that take and
// answer JSON objects (HTTP "POST /test/<name>" on the relay's loopback listener), the calls
// armed to fail, raise, wait or reset, and the number of relay calls per method.
//
// Built-in commands (arguments -> answer):
//   calls {}                           -> {"counts": {method: n, ...}}
//   clear-calls {}                     -> {}
//   fail {method, lastError, skip?}    -> {}  next call answers False (or its result's empty
//                                             value) with LastError/rLastError/AMsg = text
//   raise {method, message, className?, skip?}
//                                      -> {}  next call answers a server exception
//     skip n (default 0) lets the next n matching calls through first: {"method": "ybDoSql",
//     "skip": 1} hits the second ybDoSql (the link batch of a contact's save).
//   delay {method?, milliseconds?}     -> {}  next call waits first (default: the read
//                                             time-out of mvServer.ini plus 2 s)
//   reset {method?}                    -> {}  next call's connection is reset, no answer (and
//                                             the client's repetition of the call on a fresh
//                                             connection when the reset one was kept alive)
//   disarm {}                          -> {}  drops every armed call
//   procedure {name, enabled, database?} -> {} switches an ERP procedure off or on (the
//                                             configured query database by default)
//   seed-sql {sql}                     -> {}  runs trusted SQL on the SMS database
//   seed-demo {}                       -> the demo values and ids (see DemoData.h)
//   account {account, password, name?, mobile?}            -> {"id": n}
//   operator {accountId, mobile, password, name?, isAdmin?} -> {"id": n}
//   sql-login {user, password}         -> {}  the stand-in SQL Server's login
//   erp-database {name}                -> {}  creates a query database with the demo data
// A method argument may be omitted or "*" for delay, reset and raise (any method).
class TTestControls {
public:
    using Command = std::function<QJsonObject(const QJsonObject& args)>;

    TTestControls(TServerContext& context, int defaultDelayMs);

    // Commands run one at a time under the context's mutex.
    void Register(const QString& name, Command command);
    // Raises EServerError for an unknown command or bad arguments.
    QJsonObject Run(const QString& name, const QJsonObject& args);

    // The relay listener's side.
    void CountCall(const QByteArray& method);
    std::optional<TArmedCall> TakeArmed(const QByteArray& method);
    QHash<QByteArray, int> CallCounts() const;
    void Arm(const QByteArray& method, const TArmedCall& call);

private:
    void RegisterBuiltins();

    TServerContext& context_;
    int defaultDelayMs_;
    QHash<QString, Command> commands_;
    mutable std::mutex mutex_;  // armed calls and counts
    QHash<QByteArray, QList<TArmedCall>> armed_;
    QHash<QByteArray, int> counts_;
};

// The answer of a relay call that fails: the Boolean result False (another result its empty
// value), the error text in LastError, rLastError or AMsg, var parameters echoed, out
// parameters empty. Compressed like the request.
QByteArray BuildFailureAnswer(const TBinMessage& request, const QString& text);
// Whether a method can report a failure that way (a Boolean result or an error text).
bool CanReportFailure(const QByteArray& method);

}  // namespace yb
