/*
 * Implements the configuration relay methods: the database connection settings, the SMS account
 * setting, re-binding of query-code mobiles and rebuilding of send plans. Connection settings are
 * accepted only for local host names. SQL login checks go through ThrottledCheck under a key per
 * login name. The query database must appear in the engine's ERP database list, and its name is
 * stored as that list spells it. All settings are read and written through the load and store
 * helpers on context.Store().
 */
#include "server/core/ConfigMethods.h"

#include "platform/win/Clock.h"
#include "platform/win/CommaText.h"
#include "platform/win/DateTime.h"
#include "server/core/Gateway.h"
#include "server/core/MethodSupport.h"
#include "server/core/RelayService.h"
#include "server/core/SendPlan.h"
#include "server/core/ServerContext.h"
#include "server/core/ServerSettings.h"
#include "server/sql/ServerSqlError.h"

namespace yb {

namespace {

// The stand-in SQL Server is this machine; these names reach it.
bool IsLocalHost(const QString& host) {
    // The empty host counts as local. The comparison trims and ignores case, so " LocalHost "
    // matches.
    static const QStringList names = {
        QString(),           QStringLiteral("127.0.0.1"), QStringLiteral("localhost"),
        QStringLiteral("."), QStringLiteral("(local)"),   QStringLiteral("本机")};
    return names.contains(host.trimmed(), Qt::CaseInsensitive);
}

QString LoginFailedText(const QString& user) {
    return QStringLiteral("用户 '%1' 登录失败。").arg(user);
}

// The SQL login's check, under the sign-in throttle of the login name.
bool CheckSqlLoginThrottled(TServerContext& context, const QString& user, const QString& password) {
    // The key trims and lowercases the login name, so "SA" and " sa" use the same throttle key.
    return ThrottledCheck(context, QStringLiteral("sql:") + user.trimmed().toLower(),
                          [&] { return CheckSqlLogin(context.Store(), user, password); });
}

// The query database of that name as the data folder spells it; "" when there is none.
QString FindQueryDb(TServerContext& context, const QString& name) {
    // The match ignores case and returns the list's own spelling. Example: "erp01" given with
    // "ERP01" listed returns "ERP01".
    for (const QString& existing : context.Engine().ErpDatabaseNames()) {
        if (existing.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return existing;
    }
    return {};
}

// True when no query database name is stored, or the stored one is no longer in the engine's list.
bool ybIsNullConfig(TServerContext& context) {
    const QString name = CurrentQueryDbName(context.Store());
    return name.isEmpty() || FindQueryDb(context, name).isEmpty();
}

bool ybAccountLoad(TServerContext& context, QString& Host, QString& User, QString& Password,
                   bool& WindowsSecurity, QString& SMSDBName, QString& QueryDBName,
                   QString& LastError) {
    try {
        const TDbSettings settings = LoadDbSettings(context.Store());
        Host = settings.Host;
        User = settings.User;
        Password = LoadDbPassword(context.Store());
        WindowsSecurity = settings.WindowsSecurity;
        SMSDBName = settings.SMSDBName;
        QueryDBName = settings.QueryDBName;
        return true;
    } catch (const EServerSqlError&) {
        LastError = QStringLiteral("读取数据库连接设置失败");
        return false;
    }
}

bool ybAccountSave(TServerContext& context, const QString& Host, const QString& User,
                   const QString& Password, bool FWindowsSecurity, const QString& SMSDBName,
                   const QString& QueryDBName, QString& LastError) {
    // The checks run in order: host, then the SQL login unless Windows security is chosen, then
    // the query database name and its existence.
    if (!IsLocalHost(Host)) {
        LastError = QStringLiteral("无法连接数据库服务器：%1").arg(Host);
        return false;
    }
    if (!FWindowsSecurity && !CheckSqlLoginThrottled(context, User, Password)) {
        LastError = LoginFailedText(User);
        return false;
    }
    if (QueryDBName.trimmed().isEmpty()) {
        LastError = QStringLiteral("请选择或录入查询帐套！");
        return false;
    }
    const QString queryDb = FindQueryDb(context, QueryDBName);
    if (queryDb.isEmpty()) {
        LastError = QStringLiteral("查询帐套 %1 不存在").arg(QueryDBName.trimmed());
        return false;
    }
    // The stored settings are loaded first, so fields not set here keep their values, such as
    // SMSDBName when it is sent blank. With Windows security, the user and password are stored
    // empty.
    TDbSettings settings = LoadDbSettings(context.Store());
    settings.Host = Host;
    settings.User = FWindowsSecurity ? QString() : User;
    settings.WindowsSecurity = FWindowsSecurity;
    if (!SMSDBName.trimmed().isEmpty()) settings.SMSDBName = SMSDBName.trimmed();
    settings.QueryDBName = queryDb;
    StoreDbSettings(context.Store(), settings, FWindowsSecurity ? QString() : Password);
    context.Log().Write(QStringLiteral("query database set to %1").arg(queryDb));
    return true;
}

bool YBGetAccountNames(TServerContext& context, const QString& Host, const QString& DBUser,
                       const QString& DBPassword, QString& AccountNames, QString& LastError) {
    if (!IsLocalHost(Host)) {
        LastError = QStringLiteral("无法连接数据库服务器：%1").arg(Host);
        return false;
    }
    if (!CheckSqlLoginThrottled(context, DBUser, DBPassword)) {
        LastError = LoginFailedText(DBUser);
        return false;
    }
    // The names are listed only after the login check passes.
    AccountNames = GetCommaText(context.Engine().ErpDatabaseNames());
    return true;
}

bool ybGetAccount(TServerContext& context, QString& VAccount, QString& VPassword, QString& VRunDB,
                  int& VInteral, bool& VIsRun) {
    const std::optional<TSmsAccountSetting> setting = LoadSmsAccountSetting(context.Store());
    // With no stored setting, the answer is true and the out values stay as the caller passed
    // them.
    if (!setting) return true;  // an empty account: none is set
    VAccount = setting->Account;
    // The password is for the server's own tool window (no operator signed in) and the
    // administrator, who knows it; another operator gets it empty.
    const qint64 operatorId = context.Session().OperatorId;
    const std::optional<ServerOperator> oper =
        operatorId != 0 ? context.Store().OperatorById(operatorId) : std::nullopt;
    if (operatorId == 0 || (oper && oper->IsAdmin)) VPassword = setting->Password;
    VRunDB = LoadDbSettings(context.Store()).SMSDBName;
    VInteral = setting->Interval;
    // Any non-empty stored run mode counts as running.
    VIsRun = !setting->RunMode.isEmpty();
    return true;
}

// "T" and "R" are the two run modes the client sends; both need the account's password.
bool ybSetAccount(TServerContext& context, const QString& szAccount, const QString& szPassword,
                  const QString& szIsRun, int nInteral, QString& szRunDB) {
    // Any other run mode answers false before the account is looked up. False also covers an
    // unknown account or a failed password check, with no error text.
    if (szIsRun != u"T" && szIsRun != u"R") return false;
    const std::optional<ServerAccount> account = context.Store().FindAccount(szAccount.trimmed());
    if (!account || !ThrottledCheck(context, AccountThrottleKey(*account), [&] {
            return context.Store().CheckAccountPassword(account->Id, szPassword);
        }))
        return false;
    StoreSmsAccountSetting(context.Store(),
                           {account->Account, szPassword, szIsRun, std::max(nInteral, 0)});
    szRunDB = LoadDbSettings(context.Store()).SMSDBName;
    context.Log().Write(QStringLiteral("SMS account set to %1").arg(account->Account));
    return true;
}

void ybBindingMobil(TServerContext& context) {
    BindQueryCodeMobiles(context);
    context.Log().Write(QStringLiteral("mobiles of the query codes and rules re-bound"));
}

bool ybCreateNewPlan(TServerContext& context, int nRuleID) {
    // Rebuilds the send plans of rule nRuleID in the SMS database as of the server clock,
    // answering what RebuildSendPlans answers.
    return RebuildSendPlans(context.Engine().Sms().Handle(), nRuleID, ToQDateTime(context.Now()));
}

}  // namespace

void RegisterConfigMethods(TRelayHandlers& handlers, TServerContext& context) {
    const TRelayBinder bind(context);
    bind(handlers.ybIsNullConfig, ybIsNullConfig);
    bind(handlers.ybAccountLoad, ybAccountLoad);
    bind(handlers.ybAccountSave, ybAccountSave);
    bind(handlers.YBGetAccountNames, YBGetAccountNames);
    bind(handlers.ybGetAccount, ybGetAccount);
    bind(handlers.ybSetAccount, ybSetAccount);
    bind(handlers.ybBindingMobil, ybBindingMobil);
    bind(handlers.ybCreateNewPlan, ybCreateNewPlan);
}

}  // namespace yb
