/*
 * Holds the test server's named commands and the per-method queues of armed calls that the relay
 * listener consults. Commands take a JSON object and answer one. The built-ins arm calls, read and
 * clear the per-method call counts, switch ERP procedures on or off, and seed accounts, logins and
 * data. Arming appends a TArmedCall to a method's queue; the listener's TakeArmed takes from that
 * method's own queue before the "*" queue and honours each entry's skip count. CanReportFailure
 * and BuildFailureAnswer shape a failing answer from the relay method table, and the fail command
 * requires CanReportFailure before it arms.
 */
#include "server/core/TestControls.h"

#include "protocol/ybRelayIntf.h"
#include "server/core/DemoData.h"
#include "server/core/ServerContext.h"
#include "server/core/ServerError.h"
#include "server/core/ServerSettings.h"
#include "server/sql/ErpDatabase.h"
#include "server/sql/SqliteConnection.h"

#include <QJsonValue>

namespace yb {

namespace {

// The output parameter names that carry a failure's text in an answer.
bool IsErrorText(QByteArrayView name) {
    return name == "LastError" || name == "rLastError" || name == "AMsg";
}

// A missing key, or a value that is not a string (such as a number), raises an error naming the
// key.
QString RequiredText(const QJsonObject& args, const char* key) {
    const QJsonValue value = args.value(QLatin1String(key));
    if (!value.isString())
        throw EServerError(QStringLiteral("Argument %1 is missing").arg(QLatin1String(key)));
    return value.toString();
}

// The method an arming command names: a relay method, or any method where allowed.
QByteArray ArmedMethod(const QJsonObject& args, bool anyAllowed) {
    // A missing method reads as "*", so a command that does not allow any method refuses an
    // omitted one as missing.
    const QString name =
        args.value(QLatin1String("method")).toString(QString::fromLatin1(AnyRelayMethod));
    const QByteArray method = name.toLatin1();
    if (method == AnyRelayMethod) {
        if (!anyAllowed) throw EServerError(QStringLiteral("Argument method is missing"));
        return method;
    }
    // Every other name must be in the relay method table; the comparison is on the Latin-1 bytes.
    if (!FindRelayMethod(method))
        throw EServerError(QStringLiteral("Unknown relay method %1").arg(name));
    return method;
}

// The optional number of matching calls that pass before an armed one acts.
int SkipCount(const QJsonObject& args) {
    const QJsonValue value = args.value(QLatin1String("skip"));
    if (value.isUndefined()) return 0;
    // toInteger gives -1 for a value that is not a whole number, so 1.5, -2 and 2000000 all raise;
    // a string fails isDouble.
    const qint64 skip = value.toInteger(-1);
    if (!value.isDouble() || skip < 0 || skip > 1'000'000)
        throw EServerError(QStringLiteral("Argument skip is out of range"));
    return static_cast<int>(skip);
}

}  // namespace

bool CanReportFailure(const QByteArray& method) {
    const TRelayMethodInfo* info = FindRelayMethod(method);
    if (!info) return false;
    // A Boolean result can carry False by itself. Otherwise a non-In parameter with an error-text
    // name must exist, so an In-only LastError does not count.
    if (info->Result == TRelayType::Boolean) return true;
    for (const TRelayParamInfo& param : info->Params) {
        if (param.Dir != TRelayDir::In && IsErrorText(param.Name)) return true;
    }
    return false;
}

QByteArray BuildFailureAnswer(const TBinMessage& request, const QString& text) {
    const TRelayMethodInfo* info = FindRelayMethod(request.Method());
    if (!info) throw EServerError(QStringLiteral("Unknown relay method"));
    TBinMessage answer;
    // The answer is compressed exactly when the request was loaded compressed.
    answer.SetUseCompression(request.LoadedCompressed());
    answer.InitializeAnswer();
    if (info->Result != TRelayType::None) {
        // A Boolean result reads False; any other result gets its type's empty value.
        answer.Write("Result", WireType(info->Result),
                     info->Result == TRelayType::Boolean
                         ? QVariant(false)
                         : EmptyROValue(WireType(info->Result), WireFlags(info->Result)),
                     WireFlags(info->Result));
    }
    for (const TRelayParamInfo& param : info->Params) {
        if (param.Dir == TRelayDir::In) continue;
        const TROType type = WireType(param.Type);
        const std::uint8_t flags = WireFlags(param.Type);
        QVariant value;
        // The error-text test comes first, so a var parameter named LastError carries the text
        // rather than the value echoed from the request.
        if (IsErrorText(param.Name))
            value = text;
        else if (param.Dir == TRelayDir::Var)
            value = request.Read(param.Name, type, flags);
        else
            value = EmptyROValue(type, flags);
        answer.Write(param.Name, type, value, flags);
    }
    return answer.Finalize();
}

TTestControls::TTestControls(TServerContext& context, int defaultDelayMs)
    : context_(context), defaultDelayMs_(defaultDelayMs) {
    // The built-ins are registered first, so a later Register of the same name replaces one of
    // them.
    RegisterBuiltins();
}

void TTestControls::Register(const QString& name, Command command) {
    // QHash::insert replaces any command already registered under that name.
    commands_.insert(name, std::move(command));
}

QJsonObject TTestControls::Run(const QString& name, const QJsonObject& args) {
    // The name is looked up before the lock is taken, so an unknown name raises without waiting on
    // the context's mutex.
    const auto it = commands_.constFind(name);
    if (it == commands_.cend())
        throw EServerError(QStringLiteral("Unknown test control %1").arg(name));
    // The context's mutex, not mutex_, serializes the commands; commands that touch armed calls or
    // counts also lock mutex_.
    std::lock_guard lock(context_.Mutex());
    return (*it)(args);
}

void TTestControls::CountCall(const QByteArray& method) {
    std::lock_guard lock(mutex_);
    // operator[] creates the count at 0 on a method's first call.
    ++counts_[method];
}

std::optional<TArmedCall> TTestControls::TakeArmed(const QByteArray& method) {
    std::lock_guard lock(mutex_);
    // The method's own queue is tried before the any-method queue, and only the front entry of a
    // queue is considered.
    for (const QByteArray& key : {method, QByteArray(AnyRelayMethod)}) {
        auto it = armed_.find(key);
        if (it == armed_.end() || it->isEmpty()) continue;
        // A front entry that still skips lets this call through and ends the search, so the "*"
        // queue is not consulted for it. With skip 1, the first matching call lowers it to 0 and
        // passes, and the second call takes the entry.
        if (it->front().Skip > 0) {
            --it->front().Skip;
            return std::nullopt;
        }
        TArmedCall call = it->takeFirst();
        // Emptied queues are erased, so the map holds only methods that still have armed calls.
        if (it->isEmpty()) armed_.erase(it);
        return call;
    }
    return std::nullopt;
}

QHash<QByteArray, int> TTestControls::CallCounts() const {
    std::lock_guard lock(mutex_);
    // A copy is returned under the lock, so callers can read it without holding mutex_.
    return counts_;
}

void TTestControls::Arm(const QByteArray& method, const TArmedCall& call) {
    std::lock_guard lock(mutex_);
    // Entries armed for one method act in the order they were armed.
    armed_[method].append(call);
}

void TTestControls::RegisterBuiltins() {
    Register(QStringLiteral("calls"), [this](const QJsonObject&) {
        QJsonObject counts;
        const QHash<QByteArray, int> all = CallCounts();
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            counts.insert(QString::fromLatin1(it.key()), it.value());
        return QJsonObject{{QStringLiteral("counts"), counts}};
    });
    Register(QStringLiteral("clear-calls"), [this](const QJsonObject&) {
        // Only the counts are cleared; armed calls remain.
        std::lock_guard lock(mutex_);
        counts_.clear();
        return QJsonObject();
    });
    Register(QStringLiteral("fail"), [this](const QJsonObject& args) {
        // fail needs a named method, because whether a failure can be reported depends on that
        // method's signature.
        const QByteArray method = ArmedMethod(args, false);
        if (!CanReportFailure(method))
            throw EServerError(QStringLiteral("%1 has no failure result; use raise")
                                   .arg(QString::fromLatin1(method)));
        Arm(method, {TCallAction::Fail,
                     args.value(QLatin1String("lastError")).toString(),
                     {},
                     0,
                     SkipCount(args)});
        return QJsonObject();
    });
    Register(QStringLiteral("raise"), [this](const QJsonObject& args) {
        const QByteArray method = ArmedMethod(args, true);
        const QString className =
            args.value(QLatin1String("className")).toString(QStringLiteral("EServerError"));
        Arm(method, {TCallAction::Raise, RequiredText(args, "message"), className.toLatin1(), 0,
                     SkipCount(args)});
        return QJsonObject();
    });
    Register(QStringLiteral("delay"), [this](const QJsonObject& args) {
        const QByteArray method = ArmedMethod(args, true);
        // A missing or non-integral milliseconds takes the constructor's default; the accepted
        // range is 0 to 600000 ms, ten minutes.
        const int ms = args.value(QLatin1String("milliseconds")).toInt(defaultDelayMs_);
        if (ms < 0 || ms > 10 * 60 * 1000)
            throw EServerError(QStringLiteral("Argument milliseconds is out of range"));
        // delay and reset take no skip count, so their entries act on the next matching call.
        Arm(method, {TCallAction::Delay, {}, {}, ms});
        return QJsonObject();
    });
    Register(QStringLiteral("reset"), [this](const QJsonObject& args) {
        Arm(ArmedMethod(args, true), {TCallAction::Reset, {}, {}, 0});
        return QJsonObject();
    });
    Register(QStringLiteral("disarm"), [this](const QJsonObject&) {
        std::lock_guard lock(mutex_);
        // Clears every queue, including the any-method one; the counts are kept.
        armed_.clear();
        return QJsonObject();
    });
    Register(QStringLiteral("procedure"), [this](const QJsonObject& args) {
        QString database = args.value(QLatin1String("database")).toString();
        // Without a database argument the store's current query database is used; with neither,
        // the command raises.
        if (database.isEmpty()) database = CurrentQueryDbName(context_.Store());
        if (database.isEmpty()) throw EServerError(QStringLiteral("No query database"));
        const QString name = RequiredText(args, "name");
        ProcedureRegistry& procedures = context_.Engine().Erp(database).Procedures();
        // The name is matched against the registry without regard to case. enabled defaults to
        // true, so omitting it switches the procedure on.
        if (!procedures.Names().contains(name, Qt::CaseInsensitive))
            throw EServerError(QStringLiteral("Unknown procedure %1").arg(name));
        procedures.SetEnabled(name, args.value(QLatin1String("enabled")).toBool(true));
        return QJsonObject();
    });
    Register(QStringLiteral("erp-version"), [this](const QJsonObject& args) {
        QString database = args.value(QLatin1String("database")).toString();
        if (database.isEmpty()) database = CurrentQueryDbName(context_.Store());
        if (database.isEmpty()) throw EServerError(QStringLiteral("No query database"));
        context_.Engine().SetErpVersion(database, RequiredText(args, "version"));
        return QJsonObject();
    });
    Register(QStringLiteral("seed-sql"), [this](const QJsonObject& args) {
        // The SQL text is passed as UTF-8 to the SMS database's connection.
        ExecSqlite(context_.Engine().Sms().Handle(),
                   RequiredText(args, "sql").toUtf8().constData());
        return QJsonObject();
    });
    Register(QStringLiteral("seed-demo"), [this](const QJsonObject&) {
        // Answers the demo set-up's credentials and ids, so tests can log in with them.
        const TDemoInfo info = SeedDemoData(context_);
        return QJsonObject{
            {QStringLiteral("account"), info.Account},
            {QStringLiteral("accountPassword"), info.AccountPassword},
            {QStringLiteral("adminMobile"), info.AdminMobile},
            {QStringLiteral("adminPassword"), info.AdminPassword},
            {QStringLiteral("operatorMobile"), info.OperatorMobile},
            {QStringLiteral("operatorPassword"), info.OperatorPassword},
            {QStringLiteral("sqlUser"), info.SqlUser},
            {QStringLiteral("sqlPassword"), info.SqlPassword},
            {QStringLiteral("queryDb"), info.QueryDb},
            {QStringLiteral("erpLoginId"), info.ErpLoginId},
            {QStringLiteral("erpPassword"), info.ErpPassword},
            {QStringLiteral("accountId"), info.AccountId},
            {QStringLiteral("adminId"), info.AdminId},
            {QStringLiteral("operatorId"), info.OperatorId},
        };
    });
    Register(QStringLiteral("account"), [this](const QJsonObject& args) {
        // The store answers the new account's id; name and mobile default to empty text.
        const qint64 id = context_.Store().AddAccount(
            {0, RequiredText(args, "account"), args.value(QLatin1String("name")).toString(),
             args.value(QLatin1String("mobile")).toString()},
            RequiredText(args, "password"));
        return QJsonObject{{QStringLiteral("id"), id}};
    });
    Register(QStringLiteral("operator"), [this](const QJsonObject& args) {
        const qint64 accountId = args.value(QLatin1String("accountId")).toInteger();
        // The account must exist before an operator is added under it; isAdmin defaults to false.
        if (!context_.Store().AccountById(accountId))
            throw EServerError(QStringLiteral("Unknown account id"));
        const qint64 id = context_.Store().AddOperator(
            {0, accountId, args.value(QLatin1String("name")).toString(),
             RequiredText(args, "mobile"), args.value(QLatin1String("isAdmin")).toBool()},
            RequiredText(args, "password"));
        return QJsonObject{{QStringLiteral("id"), id}};
    });
    Register(QStringLiteral("sql-login"), [this](const QJsonObject& args) {
        // Both user and password are required.
        SetSqlLogin(context_.Store(), RequiredText(args, "user"), RequiredText(args, "password"));
        return QJsonObject();
    });
    Register(QStringLiteral("erp-database"), [this](const QJsonObject& args) {
        // Only the name is required; the engine creates the database.
        context_.Engine().CreateErpDatabase(RequiredText(args, "name"));
        return QJsonObject();
    });
}

}  // namespace yb
