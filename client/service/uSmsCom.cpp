/*
 * Owns the process's single relay client and forwards the account, operator, group, signature,
 * template, contact, calendar, money and survey calls to its service, most of them unchanged. Some
 * wrappers clear their out-parameters first, pass sign-in text through GBK, or turn a refusal into
 * the information box, either returning false or ending in the silent abort. Around them sit
 * SQL-text helpers and ERP queries run through the same service, checks of mobile numbers and
 * number lists, a receiver summary, grid navigation, help lookup and the lazily filled session
 * object. CreateROClient must run before any relay call; until then GetRelayService raises.
 */
#include "client/service/uSmsCom.h"

#include "client/service/ybRelayProx.h"
#include "lib/mivra/mvLog.h"
#include "platform/ui/Grids.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ShellOpen.h"
#include "platform/win/CommaText.h"
#include "platform/win/GbkCodec.h"
#include "platform/win/IniFile.h"
#include "platform/win/ModulePath.h"
#include "platform/win/Variants.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QPointer>

#include <algorithm>

namespace yb {

namespace {

std::unique_ptr<TcrROClient>& globalClient() {
    // A function-local static: the client exists only after CreateROClient and lives until static
    // destruction at exit.
    static std::unique_ptr<TcrROClient> client;
    return client;
}

// Returns value when tested is non-empty and raises the assertion failure otherwise, so a getter
// can guard one field by another, as SmsPassword does with the account.
const QString& checked(const QString& value, const QString& tested) {
    if (tested.isEmpty()) throw EAssertionFailed(QStringLiteral("Assertion failed (uSmsCom)"));
    return value;
}

// A logical refusal: the server's text in a box, then the silent abort.
[[noreturn]] void showAndAbort(const QString& text) {
    ShowInfoBox(text);
    Abort();
}

// A loader's packet: Null or Empty leaves the dataset alone.
bool loadPacket(const QVariant& packet, TClientDataSet& dataSet) {
    // An invalid QVariant is treated like Null; in both cases the dataset keeps its previous data
    // and state.
    if (!packet.isValid() || VarIsNull(packet)) return false;
    dataSet.SetData(packet);
    // Opened when SetData left it closed, so that IsEmpty reads the new rows.
    if (!dataSet.Active()) dataSet.Open();
    // True only when the packet held at least one row.
    return !dataSet.IsEmpty();
}

}  // namespace

QString SignInText(const QString& typed) {
    // The text goes to GBK and back, so characters that GBK lacks reach the service in whatever
    // form the codec gives them on that round trip.
    return fromGbk(toGbk(typed));
}

// ---- Relay client ----

TmvROClient::TProxyClass TcrROClient::ProxyClass() const {
    return &TybRServiceProxy::Create;
}

std::shared_ptr<IybRService> TcrROClient::GetRelayService() {
    // Any service that isn't an IybRService, a null one included, ends in the "Interface not
    // supported" error instead of a null result.
    auto service = std::dynamic_pointer_cast<IybRService>(GetService());
    if (!service) throw Exception(QStringLiteral("Interface not supported"));
    return service;
}

TcrROClient* GetROClient() {
    return globalClient().get();
}

TcrROClient& CreateROClient() {
    auto& client = globalClient();
    // Later calls return the same client without making another.
    if (!client) client = std::make_unique<TcrROClient>();
    return *client;
}

std::shared_ptr<IybRService> GetRelayService() {
    TcrROClient* client = GetROClient();
    // Every wrapper below goes through here, so each one raises this error while no client has
    // been created.
    if (!client) throw Exception(QStringLiteral("中继客户端尚未创建"));
    return client->GetRelayService();
}

// ---- Wrappers ----

bool IsNullConfig() {
    return GetRelayService()->ybIsNullConfig();
}

bool AccountSave(const QString& host, const QString& user, const QString& password,
                 bool windowsSecurity, const QString& smsDBName, const QString& queryDBName,
                 QString& lastError) {
    return GetRelayService()->ybAccountSave(host, user, password, windowsSecurity, smsDBName,
                                            queryDBName, lastError);
}

bool GetAccountNames(const QString& host, const QString& dbUser, const QString& dbPassword,
                     QString& accountNames, QString& lastError) {
    return GetRelayService()->YBGetAccountNames(host, dbUser, dbPassword, accountNames, lastError);
}

bool GetAccount(QString& vAccount, QString& vPassword, QString& vRunDB, int& vInteral,
                bool& vIsRun) {
    return GetRelayService()->ybGetAccount(vAccount, vPassword, vRunDB, vInteral, vIsRun);
}

void BindingMobil() {
    GetRelayService()->ybBindingMobil();
}

bool CreateNewPlan(int nRuleID) {
    return GetRelayService()->ybCreateNewPlan(nRuleID);
}

QString DatasetInsertIdentity(const QString& tableName, const QVariant& data,
                              const QString& idField) {
    return GetRelayService()->ybDatasetInsertIdentity(tableName, data, idField);
}

bool GetAccApplyVerifyCode(const QString& mobile, QString& lastError) {
    return GetRelayService()->YBGetAccApplyVerifyCode(mobile, lastError);
}

int ChangePassword(const QString& oldPass, const QString& newPass) {
    // Both passwords go through the GBK round trip; the int result is passed back exactly as the
    // service gives it.
    return GetRelayService()->ybChangePassword(SignInText(oldPass), SignInText(newPass));
}

bool AccTotal(QString& vAccount, double& totalBuy, QString& vName, double& totalSend,
              double& totalRemain, QString& lastPayDate) {
    return GetRelayService()->ybAccTotal(vAccount, totalBuy, vName, totalSend, totalRemain,
                                         lastPayDate);
}

bool GetRemainingAlarm(int& remainingAlarm, QString& lastError) {
    return GetRelayService()->YBGetRemainingAlarm(remainingAlarm, lastError);
}

bool GetAccountType(int& aType) {
    return GetRelayService()->ybGetAccountType(aType);
}

bool GetAccountAttribute(int& attr, QString& lastError) {
    return GetRelayService()->YBGetAccountAttribute(attr, lastError);
}

bool GetAdminId(int& adminId, QString& lastError) {
    return GetRelayService()->YBGetAdminId(adminId, lastError);
}

bool GetChildAccountChargeInfos(QVariant& data, QString& lastError) {
    return GetRelayService()->YBGetChildAccountChargeInfos(data, lastError);
}

bool GetChildAccountChargeInfo(const QString& account, QVariant& data, QString& lastError) {
    return GetRelayService()->YBGetChildAccountChargeInfo(account, data, lastError);
}

bool AddChildAccount(const QString& childAccount, QString& lastError) {
    return GetRelayService()->YBAddChildAccount(childAccount, lastError);
}

QString OperatorInfo() {
    return GetRelayService()->ybOperatorInfo();
}

bool GetOperatorSPCodeInfo(QString& info, QString& lastError) {
    return GetRelayService()->ybGetOperatorSPCodeInfo(info, lastError);
}

bool SpecialSPCodeSend(const QString& content, const QString& spCode, const QString& mobiles,
                       QString& lastError) {
    return GetRelayService()->YBSpecialSPCodeSend(content, spCode, mobiles, lastError);
}

bool UserGroupInfo(QVariant& data, QString& lastError) {
    return GetRelayService()->YBUserGroupInfo(data, lastError);
}

bool UserGroupApply(const QString& groupName, int& groupId, QString& groupSPCode,
                    QString& lastError) {
    return GetRelayService()->YBUserGroupApply(groupName, groupId, groupSPCode, lastError);
}

bool UserGroupModify(int userGroupId, const QString& groupName, QString& lastError) {
    return GetRelayService()->YBUserGroupModify(userGroupId, groupName, lastError);
}

bool UserGroupDisable(int groupId, QString& lastError) {
    return GetRelayService()->YBUserGroupDisable(groupId, lastError);
}

bool UserGroupEnable(QString& spCode, int groupId, QString& lastError) {
    return GetRelayService()->YBUserGroupEnable(spCode, groupId, lastError);
}

bool GetUserGroupSPCode(int groupId, QString& spCode, QString& lastError) {
    return GetRelayService()->YBGetUserGroupSPCode(groupId, spCode, lastError);
}

bool UserGroupSetGroupNameSend(int groupId, bool send, QString& lastError) {
    return GetRelayService()->ybUserGroupSetGroupNameSend(groupId, send, lastError);
}

bool UserGroupGetMembers(int groupId, QVariant& data, QString& lastError) {
    return GetRelayService()->YBUserGroupGetMembers(groupId, data, lastError);
}

bool UserGroupAddMember(int groupId, const QString& memberName, const QString& memberMobile,
                        int& memberId, QString& lastError) {
    return GetRelayService()->YBUserGroupAddMember(groupId, memberName, memberMobile, memberId,
                                                   lastError);
}

bool UserGroupModifyMember(int groupId, int memberId, const QString& memberName,
                           const QString& memberMobile, bool allowSend, QString& lastError) {
    return GetRelayService()->YBUserGroupModifyMember(groupId, memberId, memberName, memberMobile,
                                                      allowSend, lastError);
}

bool UserGroupDeleteMember(int groupId, int memberId, QString& lastError) {
    return GetRelayService()->YBUserGroupDeleteMember(groupId, memberId, lastError);
}

bool UserGroupGetMessages(int groupId, TDateTime beginDate, TDateTime endDate, QVariant& data,
                          QString& lastError) {
    return GetRelayService()->YBUserGroupGetMessages(groupId, beginDate, endDate, data, lastError);
}

bool UserGroupSend(int userGroupId, const QString& content, QString& lastError) {
    return GetRelayService()->YBUserGroupSend(userGroupId, content, lastError);
}

bool GetSigns(QVariant& data, QString& lastError) {
    return GetRelayService()->YBGetSigns(data, lastError);
}

bool AddSign(const QString& sign, int& id, QString& lastError) {
    return GetRelayService()->YBAddSign(sign, id, lastError);
}

bool ModifySign(int id, const QString& sign, QString& lastError) {
    return GetRelayService()->YBModifySign(id, sign, lastError);
}

bool DeleteSign(int id, QString& lastError) {
    return GetRelayService()->YBDeleteSign(id, lastError);
}

bool GetPublicTemplateTypes(QVariant& data, QString& lastError) {
    return GetRelayService()->YBGetPublicTemplateTypes(data, lastError);
}

bool GetPublicTemplates(int typeId, QVariant& data, QString& lastError) {
    return GetRelayService()->YBGetPublicTemplates(typeId, data, lastError);
}

bool UploadContactors(const QVariant& contactorData, const QVariant& groupData,
                      const QVariant& linkData, QString& lastError) {
    return GetRelayService()->YBUploadContactors(contactorData, groupData, linkData, lastError);
}

bool DownloadContactors(QVariant& contactorData, QVariant& groupData, QVariant& linkData,
                        bool deleteData, QString& lastError) {
    return GetRelayService()->YBDownloadContactors(contactorData, groupData, linkData, deleteData,
                                                   lastError);
}

QVariant GetContactorMobiles() {
    return GetRelayService()->ybGetContactorMobiles();
}

bool AddBroadcast(const QString& content, int broadcastType, TDateTime finishTime,
                  QString& lastError) {
    return GetRelayService()->YBAddBroadcast(content, broadcastType, finishTime, lastError);
}

bool ModifyBroadcast(int id, const QString& content, int broadcastType, TDateTime finishTime,
                     QString& lastError) {
    return GetRelayService()->YBModifyBroadcast(id, content, broadcastType, finishTime, lastError);
}

bool DeleteBroadcast(int id, QString& lastError) {
    return GetRelayService()->YBDeleteBroadcast(id, lastError);
}

bool ReceiveBroadcasts(QVariant& data, QString& lastError) {
    return GetRelayService()->YBReceiveBroadcasts(data, lastError);
}

bool GetCalendarRules(TDateTime beginDate, TDateTime endDate, QVariant& ruleData,
                      QString& lastError) {
    return GetRelayService()->YBGetCalendarRules(beginDate, endDate, ruleData, lastError);
}

bool AddCalendarRule(const QString& mobiles, const QString& content, bool isSmsSend, bool isMulti,
                     TDateTime sDateTime, int mTimeMode, TDateTime mBeginDate, TDateTime mEndDate,
                     TDateTime mTime, const QString& mWeeks, int mInterval, int& ruleId,
                     QString& lastError) {
    return GetRelayService()->YBAddCalendarRule(mobiles, content, isSmsSend, isMulti, sDateTime,
                                                mTimeMode, mBeginDate, mEndDate, mTime, mWeeks,
                                                mInterval, ruleId, lastError);
}

bool ModifyCalendarRule(int ruleId, const QString& mobiles, const QString& content, bool isSmsSend,
                        bool isMulti, TDateTime sDateTime, int mTimeMode, TDateTime mBeginDate,
                        TDateTime mEndDate, TDateTime mTime, const QString& mWeeks, int mInterval,
                        QString& lastError) {
    return GetRelayService()->YBModifyCalendarRule(ruleId, mobiles, content, isSmsSend, isMulti,
                                                   sDateTime, mTimeMode, mBeginDate, mEndDate,
                                                   mTime, mWeeks, mInterval, lastError);
}

bool DeleteCalendarRule(int ruleId, QString& lastError) {
    return GetRelayService()->YBDeleteCalendarRule(ruleId, lastError);
}

bool GetPersonMoneyInfo(bool& enabled, bool& alarm, QString& lastError) {
    return GetRelayService()->YBGetPersonMoneyInfo(enabled, alarm, lastError);
}

bool SetPersonMoneyEnabled(bool enabled, QString& lastError) {
    return GetRelayService()->YBSetPersonMoneyEnabled(enabled, lastError);
}

bool SetPersonMoneyInit(double money, QString& lastError) {
    return GetRelayService()->ybSetPersonMoneyInit(money, lastError);
}

bool GetPersonMoneyInit(TDateTime dateTime1, double& money, QString& lastError) {
    return GetRelayService()->YBGetPersonMoneyInit(dateTime1, money, lastError);
}

bool AddPersonMoneyIO(const QString& moneyType, double money, const QString& comment,
                      QString& lastError) {
    return GetRelayService()->YBAddPersonMoneyIO(moneyType, money, comment, lastError);
}

bool GetPersonMoneyIOs(QVariant& ioData, QString& lastError) {
    return GetRelayService()->YBGetPersonMoneyIOs(ioData, lastError);
}

bool QueryPersonMoneyIOs(const QString& moneyType, TDateTime beginDate, TDateTime endDate,
                         double maxMoney, double minMoney, QVariant& ioData, QString& lastError) {
    return GetRelayService()->YBQueryPersonMoneyIOs(moneyType, beginDate, endDate, maxMoney,
                                                    minMoney, ioData, lastError);
}

bool GetPersonMoneyTypes(QVariant& typeData, QString& lastError) {
    return GetRelayService()->YBGetPersonMoneyTypes(typeData, lastError);
}

bool GetPersonMoneyTypeTotals(TDateTime beginDate, TDateTime endDate, QVariant& totalData,
                              QString& lastError) {
    return GetRelayService()->YBGetPersonMoneyTypeTotals(beginDate, endDate, totalData, lastError);
}

bool GetInvestigates(QVariant& data, QString& lastError) {
    return GetRelayService()->YBGetInvestigates(data, lastError);
}

bool InvestigateApply(const QString& title, const QString& content, QString& lastError) {
    return GetRelayService()->YBInvestigateApply(title, content, lastError);
}

bool InvestigateModify(int investigateId, const QString& title, const QString& content,
                       bool removeResult, QString& lastError) {
    return GetRelayService()->YBInvestigateModify(investigateId, title, content, removeResult,
                                                  lastError);
}

bool InvestigateFinish(int investigateId, QString& lastError) {
    return GetRelayService()->YBInvestigateFinish(investigateId, lastError);
}

bool InvestigateResult(int investigateId, QVariant& data, QString& lastError) {
    return GetRelayService()->YBInvestigateResult(investigateId, data, lastError);
}

bool InvestigateGetMobiles(int investigateId, const QString& key, QVariant& data,
                           QString& lastError) {
    return GetRelayService()->YBInvestigateGetMobiles(investigateId, key, data, lastError);
}
bool AccountLoad(QString& host, QString& user, QString& password, bool& windowsSecurity,
                 QString& smsDBName, QString& queryDBName, QString& lastError) {
    // The outputs are emptied first, so fields the service leaves alone come back empty instead of
    // holding the caller's old text.
    for (QString* text : {&host, &user, &password, &smsDBName, &queryDBName, &lastError})
        text->clear();
    return GetRelayService()->ybAccountLoad(host, user, password, windowsSecurity, smsDBName,
                                            queryDBName, lastError);
}

bool SetAccount(const QString& account, const QString& password, const QString& isRun, int interval,
                QString& runDB) {
    // Unlike most wrappers this one never raises: a missing client, a failing connection or a
    // service error all become false.
    try {
        return GetRelayService()->ybSetAccount(account, SignInText(password), isRun, interval,
                                               runDB);
    } catch (...) {
        return false;
    }
}

bool AccountApply(const QString& account, const QString& password, const QString& contact,
                  const QString& email, const QString& company, const QString& phone,
                  const QString& mobil, const QString& imNo, const QString& verifyCode,
                  QString& lastError) {
    // Cleared first so that a stale message from the caller can't be mistaken for this call's.
    lastError.clear();
    return GetRelayService()->ybAccountApply(account, SignInText(password), contact, email, company,
                                             phone, mobil, imNo, verifyCode, lastError);
}

bool AccVerifyMobile(const QString& mobile, const QString& password, QVariant& info) {
    // Reset so that a call that returns nothing leaves info invalid instead of holding an earlier
    // value.
    info = QVariant();
    return GetRelayService()->ybAccVerifyMobile(mobile, password, info);
}

bool SetOperator(const QString& mAccount, const QString& mPassword, const QString& sAccount,
                 const QString& sPassword) {
    return GetRelayService()->ybSetOperator(mAccount, mPassword, sAccount, sPassword);
}

bool RegetPassword(const QString& mobile) {
    return GetRelayService()->ybRegetPassword(mobile);
}

bool CardPay(const QString& cardNo, const QString& cardPass, QString& msg) {
    msg.clear();
    return GetRelayService()->ybCardPay(cardNo, cardPass, msg);
}

bool GetFeeBill(TClientDataSet& dataSet, QString& account) {
    // The account is cleared before the call; the returned packet fills the dataset only when it
    // is neither Null nor Empty.
    account.clear();
    const QVariant packet = GetRelayService()->ybGetFeeBill(account);
    return loadPacket(packet, dataSet);
}

bool GetHistoryPay(TClientDataSet& dataSet) {
    return loadPacket(GetRelayService()->ybGetHistoryPay(), dataSet);
}

bool GetPresentInfo(TClientDataSet& dataSet) {
    return loadPacket(GetRelayService()->ybGetPresentInfo(), dataSet);
}

bool SetRemainingAlarm(int remainingAlarm, QString& lastError) {
    return GetRelayService()->YBSetRemainingAlarm(remainingAlarm, lastError);
}

bool GetOperatorList(QVariant& operatorList) {
    operatorList = QVariant();
    QString lastError;
    // On refusal the server's text is shown and false is returned; there is no abort, so the
    // caller carries on.
    if (GetRelayService()->ybGetOperatorList(operatorList, lastError)) return true;
    ShowInfoBox(lastError);
    return false;
}

namespace {
// A refusal's text in the information box; the result goes back to the caller.
bool shown(bool ok, const QString& lastError) {
    // Unlike showAndAbort, this hands control back so the caller decides what a refusal means.
    if (!ok) ShowInfoBox(lastError);
    return ok;
}
}  // namespace

bool AddOperator(const QString& operatorAccount, const QString& operatorPassword,
                 const QString& mobile) {
    QString lastError;
    // The account and password go through the GBK round trip; the mobile is passed as typed.
    return shown(GetRelayService()->ybAddOperator(SignInText(operatorAccount),
                                                  SignInText(operatorPassword), mobile, lastError),
                 lastError);
}

bool ModifyOperator(const QString& oldOperatorAccount, const QString& newOperatorAccount,
                    const QString& newOperatorPassword, const QString& mobile) {
    QString lastError;
    // The old account is passed as given; only the new account and password are round-tripped.
    return shown(
        GetRelayService()->ybModifyOperator(oldOperatorAccount, SignInText(newOperatorAccount),
                                            SignInText(newOperatorPassword), mobile, lastError),
        lastError);
}

bool DeleteOperator(const QString& operatorAccount) {
    QString lastError;
    return shown(GetRelayService()->ybDeleteOperator(operatorAccount, lastError), lastError);
}

bool SetOperatorRemaining(const QString& operatorAccount, int operatorRemaining) {
    QString lastError;
    return shown(
        GetRelayService()->ybSetOperatorRemaining(operatorAccount, operatorRemaining, lastError),
        lastError);
}

QString OperatorSendIdApply(const QString& operatorAccount) {
    QString sendId;
    QString lastError;
    // A refusal ends in the silent abort, so callers only ever get a granted send id back.
    if (!GetRelayService()->ybOperatorSendIdApply(operatorAccount, sendId, lastError))
        showAndAbort(lastError);
    return sendId;
}

void OperatorSendIdCancel(const QString& operatorAccount) {
    QString lastError;
    if (!GetRelayService()->ybOperatorSendIdCancel(operatorAccount, lastError))
        showAndAbort(lastError);
}

void SetCurrentOperator(const QString& name, const QString& password) {
    // This service call has no error text, so a fixed message is shown in its place.
    if (!GetRelayService()->ybSetCurrentOperator(name, password))
        showAndAbort(QStringLiteral("传递操作员号失败！"));
}

bool OperatorIsAdmin(const QString& operatorAccount) {
    bool isAdmin = false;
    QString lastError;
    if (!GetRelayService()->ybOperatorIsAdmin(operatorAccount, isAdmin, lastError))
        showAndAbort(lastError);
    return isAdmin;
}

int OperatorRemaining() {
    int remaining = 0;
    QString lastError;
    if (!GetRelayService()->ybOperatorRemaining(remaining, lastError)) showAndAbort(lastError);
    return remaining;
}

QString GetOperatorId() {
    int operatorId = 0;
    QString lastError;
    if (!GetRelayService()->ybGetOperatorId(operatorId, lastError)) showAndAbort(lastError);
    // The id comes back as decimal text, e.g. 42 becomes "42"; it is never empty, since a refusal
    // aborts first.
    return QString::number(operatorId);
}

bool SendMulti(const QString& recvNos, const QString& content, const QString& comment,
               const QString& operId, QString& msg) {
    msg.clear();
    return GetRelayService()->ybSendMulti(recvNos, content, comment, operId, msg);
}

bool GetBroadcasts(QVariant& data) {
    QString lastError;
    return shown(GetRelayService()->YBGetBroadcasts(data, lastError), lastError);
}

// ---- Composite operations ----

bool CheckSmsAccountSet(bool silent) {
    QString account, password, runDB;
    int interval = 0;
    bool isRun = false;
    // GetAccount's own result is ignored; only a non-empty account counts as set.
    GetAccount(account, password, runDB, interval, isRun);
    if (!account.isEmpty()) return true;
    if (!silent)
        ShowInfoBox(QStringLiteral("未设置短信账号之前不能使用该功能，请先设置短信账号！"));
    return false;
}

bool LoadSmsAccount() {
    QString account, password, runDB;
    int interval = 0;
    bool isRun = false;
    GetAccount(account, password, runDB, interval, isRun);
    TybClientAppInfo& info = GetClientAppInfo();
    // The session copy is written even when the account is empty, so a removed account clears the
    // stored one.
    info.FSmsAccount = account;
    info.FSmsPassword = password;
    return !account.isEmpty();
}

bool OperatorHasSPCode() {
    QString spCodeInfo, lastError;
    // A refusal raises an ordinary exception carrying the server's text, instead of showing it and
    // aborting silently.
    if (!GetOperatorSPCodeInfo(spCodeInfo, lastError)) throw Exception(lastError);
    return !spCodeInfo.isEmpty();
}

TTrayIcon& GetTrayIcon() {
    static QPointer<TTrayIcon> icon;
    // Owned by the application object (Qt parent ownership); a later application gets a new
    // one.
    if (!icon) icon = new TTrayIcon(QCoreApplication::instance());  // NOLINT: Qt owns it
    return *icon;
}

// ---- SQL ----

QString SqlStr(const QString& text) {
    return QuotedStr(text);
}

QString SqlNStr(const QString& text) {
    // The N prefix makes SQL Server read the literal as Unicode text.
    return QLatin1Char('N') + QuotedStr(text);
}

QString SqlInt(qint64 value) {
    // Digits and an optional minus only, so the number can go into SQL text without quotes.
    return QString::number(value);
}

QString SqlLike(const QString& text, TLikeMatch match) {
    QString pattern;
    pattern.reserve(text.size() + 8);
    // The wildcards follow the match: StartsWith adds only the trailing %, EndsWith only the
    // leading one, and any other value both. Example: "a_b" with neither gives %a[_]b% before
    // quoting.
    if (match != TLikeMatch::StartsWith) pattern += QLatin1Char('%');
    for (const QChar c : text) {
        // A bracketed character is read by SQL Server's LIKE as that literal character, so %, _
        // and [ in the text don't act as wildcards.
        if (c == u'%' || c == u'_' || c == u'[') {
            pattern += QLatin1Char('[');
            pattern += c;
            pattern += QLatin1Char(']');
        } else {
            pattern += c;
        }
    }
    if (match != TLikeMatch::EndsWith) pattern += QLatin1Char('%');
    return QuotedStr(pattern);
}

bool OpenSql(const QString& sql, TClientDataSet& dataSet) {
    // Unlike TrlOpenSql, this neither closes nor opens the dataset. The filter is cleared so that
    // all new rows show; a failure raises, so the result is always true.
    dataSet.SetData(GetRelayService()->ybOpenSql(sql));
    dataSet.SetFilter(QString());
    return true;
}

bool TrlOpenSql(const QString& sql, TClientDataSet& dataSet) {
    // Closed first, then filled, unfiltered and opened if needed, so on success the dataset is
    // active with the new rows only.
    dataSet.Close();
    dataSet.SetData(GetRelayService()->trlOpenSql(sql));
    dataSet.SetFilter(QString());
    if (!dataSet.Active()) dataSet.Open();
    return true;
}

bool DoSql(const QString& sql) {
    try {
        // Any exception is logged by method name and turned into false, so callers can chain
        // statements and stop at the first failure.
        GetRelayService()->ybDoSql(sql);
        return true;
    } catch (...) {
        LogSqlFailure(QStringLiteral("ybDoSql"));
        return false;
    }
}

void LogSqlFailure(const QString& method) noexcept {
    // The SQL text stays out of the log: it may carry personal data.
    try {
        // current_exception refers to the failure only inside a catch handler, so this must be
        // called from one, as DoSql does.
        const TExceptionInfo failure = DescribeException(std::current_exception());
        GetLog().Error(method + QStringLiteral(": ") + failure.ClassName + QStringLiteral(": ") +
                       failure.Message);
    } catch (...) {  // NOLINT(bugprone-empty-catch): a failing log must not raise here
    }
}

namespace {

// Runs an ERP query whose one row and column answers 1 for yes. Never raises.
bool erpAnswersOne(const QString& sql) {
    // Any failure on the way, a missing field or a failing query included, gives false.
    try {
        TClientDataSet dataSet;
        if (!TrlOpenSql(sql, dataSet)) return false;
        YB_ASSERT(dataSet.RecordCount() == 1);
        dataSet.First();
        return dataSet.Field(0).AsInteger() == 1;
    } catch (...) {
        return false;
    }
}

bool isProcName(const QString& name) {
    // An empty name fails, and otherwise only letters, digits and underscore pass, since
    // ErpProcExists puts the name into the SQL text unquoted.
    if (name.isEmpty()) return false;
    return std::all_of(name.cbegin(), name.cend(),
                       [](QChar c) { return c.isLetterOrNumber() || c == u'_'; });
}

QString asciiUpper(const QString& text) {
    QString upper = text;
    // Only a to z change, independently of locale; every other character, non-Latin ones included,
    // stays as it is.
    for (QChar& c : upper)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 'a' + 'A');
    return upper;
}

}  // namespace

QString GetErpDBVersion() {
    TClientDataSet dataSet;
    TrlOpenSql(QStringLiteral("DECLARE @DBVersion VARCHAR(200) EXEC GetDBVersion @DBVersion OUTPUT "
                              "SELECT @DBVersion"),
               dataSet);
    // An empty answer gives the empty string.
    if (dataSet.IsEmpty()) return QString();
    dataSet.First();
    return dataSet.Field(0).AsString();
}

bool ErpVersionStartsWith(const QString& code) {
    // Compares the version's first code.size() characters, ignoring ASCII case: with version
    // "ab12" the code "AB" matches, and an empty code matches any version.
    return asciiUpper(GetErpDBVersion().left(code.size())) == asciiUpper(code);
}

bool HasErpSuperUserProc() {
    // Both arguments go in as N literals, so object_id looks the procedure up by its bracketed
    // name.
    return erpAnswersOne(
        Format(u" if exists (select * from dbo.sysobjects where  id = object_id(%s) and "
               u"OBJECTPROPERTY(id, %s) = 1)  select 1 else select 0 ",
               {SqlNStr(QStringLiteral("[dbo].[YB_GetSuperUser]")),
                SqlNStr(QStringLiteral("IsProcedure"))}));
}

bool ErpProcExists(const QString& procName) {
    // A name with any other character is answered false without asking the server.
    if (!isProcName(procName)) return false;
    return erpAnswersOne(
        Format(u" if exists (select * from dbo.sysobjects where  id = object_id(N'[dbo].[%s]') and "
               u"OBJECTPROPERTY(id, N'IsProcedure') = 1)  select 1 else select 0 ",
               {procName}));
}

bool CheckErpSuperUser(const QString& erpUser, const QString& password) {
    TClientDataSet dataSet;
    TrlOpenSql(Format(u" DECLARE @IsValid BIT  EXEC YB_CheckSuperUser %s, %s, @IsValid OUTPUT  "
                      u"SELECT @IsValid ",
                      {SqlStr(erpUser), SqlStr(password)}),
               dataSet);
    // No row means not a superuser; a failure of the query itself raises to the caller.
    if (dataSet.IsEmpty()) return false;
    dataSet.First();
    return dataSet.Field(0).AsBoolean();
}

QString GetReportCodeList() {
    const QStringList codes{QStringLiteral("DRJYBG"), QStringLiteral("DZJYBG"),
                            QStringLiteral("DYJYBG"), QStringLiteral("XJYH"),
                            QStringLiteral("ZYSPBG")};
    // Quoting the joined list and then turning each comma into quote-comma-quote yields separately
    // quoted codes, e.g. A,B becomes 'A','B'.
    return SqlStr(codes.join(u',')).replace(QStringLiteral(","), QStringLiteral("','"));
}

bool DeleteOperatorLogs() {
    const QString operatorId = SqlStr(GetClientAppInfo().OperatorId());
    // The second delete runs only when the first succeeded; OperatorId may have to fetch the id
    // from the service here.
    if (!DoSql(Format(u"delete from sms_log where OperId=%s", {operatorId}))) return false;
    return DoSql(Format(u"delete from Sms_ReceiveLog where OperId=%s", {operatorId}));
}

// ---- Mobile numbers and message length ----

int CheckMobile(const QString& mobile) {
    // Codes: 0 valid, -1 wrong length, -2 a non-digit, -3 a bad prefix. They are tested in that
    // order, so an empty text is -1 and "12a" is -2, not -3.
    if (mobile.isEmpty()) return -1;
    for (const QChar c : mobile)
        if (c < u'0' || c > u'9') return -2;
    const QChar first = mobile.at(0);
    if (first != u'0' && first != u'1') return -3;
    // A number starting with 1 must have exactly 11 digits and a second digit of 3, 5 or 8; an
    // 11-digit number starting 13 passes, and a 10-digit one is -1.
    if (first == u'1') {
        if (mobile.size() != 11) return -1;
        const QChar second = mobile.at(1);
        if (second != u'3' && second != u'5' && second != u'8') return -3;
        return 0;
    }
    // A number starting with 0 has only an upper bound of 12 digits, so "0" alone passes.
    return mobile.size() > 12 ? -1 : 0;
}

namespace {

void showHint(const QString& text) {
    ShowMessageBox({QStringLiteral("提示"), text, TMsgIcon::Information, TMsgButtons::Ok});
}

// The check messages: a lone number's, or a list entry's after "第<n>".
QString mobileListMessage(int code, int position, int count) {
    QString reason;
    switch (code) {
        case -3:
            reason = QStringLiteral("手机号不是13,15,18或013,015,018开头。");
            break;
        case -2:
            reason = QStringLiteral("手机号含有非数字字符。");
            break;
        // Every code other than -3 and -2, -1 included, gets the length text.
        default:
            reason = QStringLiteral("手机号位数不正确。");
            break;
    }
    // A list of one entry gets the bare reason; longer lists name the position, e.g. 第3个 for the
    // third entry.
    if (count < 2) return reason;
    return QStringLiteral("第") + QString::number(position) + QStringLiteral("个") + reason;
}

}  // namespace

int CheckMobileWithMessage(const QString& mobile) {
    const int code = CheckMobile(mobile);
    // A valid number (0) shows nothing; the code is returned in every case.
    switch (code) {
        case -3:
            showHint(QStringLiteral("手机号码不是13,15,18或0开头。"));
            break;
        case -2:
            showHint(QStringLiteral("手机号码含有非数字字符。"));
            break;
        case -1:
            showHint(QStringLiteral("手机号码位数不正确。"));
            break;
        default:
            break;
    }
    return code;
}

QString NormalizeMobileList(const QString& mobiles) {
    QString list = mobiles;
    // Full-width commas become ASCII ones and trailing commas are removed, so "a，b," becomes
    // "a,b".
    list.replace(QStringLiteral("，"), QStringLiteral(","));
    while (list.endsWith(u','))
        list.chop(1);
    return list;
}

int ValidateMobileList(QString& mobiles, bool showDuplicates, bool stopOnError) {
    mobiles = NormalizeMobileList(mobiles);
    if (mobiles.isEmpty()) return 0;
    const QStringList entries = SetCommaText(mobiles);
    const auto count = static_cast<int>(entries.size());

    int result = 0;
    // The scan runs from the last entry back, so with stopOnError the reported entry is the last
    // bad one. Without it, only the first entry's code is kept as the result.
    for (int i = count - 1; i >= 0; --i) {
        const int code = CheckMobile(entries.at(i));
        if (code == 0) continue;
        if (stopOnError) {
            showHint(mobileListMessage(code, i + 1, count));
            return code;
        }
        if (i == 0) result = code;
    }
    if (result != 0) return result;

    QHash<QString, int> seen;  // number -> 1-based position of its first occurrence
    QStringList unique;
    for (int i = 0; i < count; ++i) {
        const QString& number = entries.at(i);
        const auto found = seen.constFind(number);
        if (found == seen.cend()) {
            seen.insert(number, i + 1);
            unique << number;
        } else if (showDuplicates) {
            // The first repeat stops the check with -4; mobiles then holds the normalized list
            // with its duplicates still in it.
            showHint(Format(u"第%d个手机号码 %s 与第%d个的重复。", {i + 1, number, *found}));
            return -4;
        }
    }
    // Without showDuplicates, repeats are dropped and the list is rewritten in first-seen order:
    // a,b,a becomes a,b.
    mobiles = GetCommaText(unique);
    return 0;
}

void FilterMobileKey(int textLength, int selLength, QChar& key) {
    const char16_t c = key.unicode();
    if (c == 3 || c == 8 || c == 22 || c == 24) return;
    // A digit is kept when a selection will be replaced or the text has fewer than 12 characters;
    // at 12 with nothing selected it is set to zero like any other key.
    if (c >= u'0' && c <= u'9' && (selLength > 0 || textLength < 12)) return;
    key = QChar(0);
}

int SmsTextLength(const QString& text) {
    // The count is in UTF-16 units, so a character outside the Basic Multilingual Plane counts as
    // 2.
    return static_cast<int>(text.size());
}

QString BuildReceiverSummary(const QStringList& names, const QStringList& mobiles) {
    YB_ASSERT(names.isEmpty() || names.size() == mobiles.size());
    // The budget of 6 is spent by name characters, or by 5 for each whole mobile number; a mobile
    // longer than twice the remaining budget is cut to that length.
    qsizetype budget = 6;
    QString summary;
    bool cut = false;
    qsizetype taken = 0;
    // Trace with no names and three 11-digit numbers: the first fits (11 <= 12) and leaves 1. The
    // second is cut to its first 2 digits and ends the loop, so "..." is appended after it.
    while (taken < mobiles.size() && budget > 0) {
        const QString name = names.isEmpty() ? QString() : names.at(taken);
        QString entry;
        if (!name.isEmpty()) {
            entry = name;
            if (name.size() > budget) {
                entry = LeftWhole(name, budget);
                cut = true;
                budget = 0;
            } else {
                budget -= name.size();
            }
        } else {
            entry = mobiles.at(taken);
            if (entry.size() > 2 * budget) {
                entry = entry.left(2 * budget);
                cut = true;
                budget = 0;
            } else {
                budget -= 5;
            }
        }
        if (taken > 0) summary += QLatin1Char(',');
        summary += entry;
        ++taken;
    }
    // The ellipsis also marks receivers left out because the budget ran out before them.
    if (cut || taken < mobiles.size()) summary += QStringLiteral("...");
    return summary;
}

bool MoveToNextGridCell(IGridCursor& grid, bool appendRow) {
    bool anyVisible = false;
    for (int c = grid.FixedCols(); c < grid.ColCount(); ++c)
        anyVisible = anyVisible || grid.ColWidth(c) > 0;
    // No visible column after the fixed ones leaves nowhere to move, and the cursor is not
    // touched.
    if (!anyVisible) return false;

    int col = grid.Col();
    int row = grid.Row();
    // Steps right, wraps to the first non-fixed column of the next row, and repeats until it lands
    // on a column of non-zero width.
    do {
        if (col < grid.ColCount() - 1) {
            ++col;
        } else if (row < grid.RowCount() - 1) {
            ++row;
            col = grid.FixedCols();
        } else if (appendRow) {
            // Reached only from the last cell with appendRow set; the scan then goes on into the
            // new row's first visible cell.
            grid.AppendRow();
            row = grid.RowCount() - 1;
            col = grid.FixedCols();
        } else {
            return true;  // the last cell: the cursor stays
        }
    } while (grid.ColWidth(col) <= 0);
    grid.MoveTo(col, row);
    return true;
}

// ---- Help ----

QString ReadServerInstallDir(TRegistryRoot root) {
    TRegistry registry(root, TRegistryAccess::Read);
    // A missing key gives the empty folder name.
    if (!registry.OpenKeyReadOnly(u"SOFTWARE\\Trelm\\Mivra\\Products")) return QString();
    return registry.ReadString(u"MivraServerInstallDir");
}

QString GetServerInstallDir() {
    QString folder = ReadServerInstallDir(TRegistryRoot::CurrentUser);
    if (folder.isEmpty()) folder = ReadServerInstallDir(TRegistryRoot::LocalMachine);
    // The result always ends in a backslash; with no value in either hive it is just "\".
    if (!folder.endsWith(u'\\')) folder += QLatin1Char('\\');
    return folder;
}

bool IsBlankText(const QString& text) {
    // True for empty text as well.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u' '; });
}

void ShowHelpTopic(const QString& topic) {
    // An empty or all-space topic opens the default page.
    const QString page = IsBlankText(topic) ? QStringLiteral("Quillet简明帮助") : topic;
    const QString address = QStringLiteral("mk:@MSITStore:") + GetServerInstallDir() +
                            QStringLiteral("\\短信帮助.chm::/") + page + QStringLiteral(".htm");
    // Only ShellOpen's failure is reported; the address itself is not checked beforehand.
    if (!ShellOpen({QStringLiteral("hh.exe"), address}))
        ShowMessageBox(
            {QString(), QStringLiteral("帮助文件不能使用！"), TMsgIcon::Error, TMsgButtons::Ok});
}

void ShowHelp() {
    ShowHelpTopic(QString());
}

QString OnlineHelpUrl() {
    // The maker's web host is configuration: key OnlineHelpHost of section "System".
    const TIniFile ini(QDir(LibraryFolder()).filePath(QStringLiteral("mvServer.ini")));
    const QString host =
        ini.ReadString(u"System", u"OnlineHelpHost", QStringLiteral("localhost")).trimmed();
    return QStringLiteral("http://%1/sms2/help.htm").arg(host);
}

void OpenOnlineHelp() {
    ShellOpen({OnlineHelpUrl(), QString()});
}

QString GetQuickQueryHelpText() {
    const QString info = OperatorInfo();
    const qsizetype from = info.indexOf(QStringLiteral("移动")) + 1;  // 1-based, 0 absent
    const qsizetype to = info.indexOf(QStringLiteral("即可")) + 1;
    // Position 0 reads as 1 while the count stays to - from: without "移动" the part ends on "即".
    const qsizetype count = to - from;
    // Example: "移动" at index 4 and "即可" at 10 give from 5, to 11 and count 6, so mid(4, 6) takes
    // "移动" and the text up to "即可". With "即可" absent, to is 0 and count is not positive, so the
    // part is empty.
    const QString part = count > 0 ? info.mid(std::max<qsizetype>(from, 1) - 1, count) : QString();
    return QStringLiteral(
               "    通过设置快速查询代码，您可以通过手机发送该代码短信到指定号码，立即获取当前的"
               "查询结果，代码最好以英文字母开头，方便您记忆和输入为最佳。请将短信发送至以下号"
               "码：\r    ") +
           part;
}

QString TybRelaySessionCalls::GetOperatorId() {
    // Forwards to the free function, which shows the refusal and aborts silently instead of
    // returning.
    return yb::GetOperatorId();
}
bool TybRelaySessionCalls::OperatorIsAdmin(const QString& operatorAccount) {
    return yb::OperatorIsAdmin(operatorAccount);
}

// ---- Session object ----

TybClientAppInfo::TybClientAppInfo(std::shared_ptr<IybSessionCalls> calls)
    : calls_(std::move(calls)) {}

QString TybClientAppInfo::SmsAccount() const {
    // Raises while the account is empty.
    return checked(FSmsAccount, FSmsAccount);
}
QString TybClientAppInfo::SmsPassword() const {
    // Readable only while an account is set; an empty password is returned as it is.
    return checked(FSmsPassword, FSmsAccount);
}
QString TybClientAppInfo::OperatorAccount() const {
    return checked(FOperatorAccount, FOperatorAccount);
}
QString TybClientAppInfo::OperatorPassword() const {
    return checked(FOperatorPassword, FOperatorAccount);
}

QString TybClientAppInfo::OperatorId() {
    // Fetched from the service on first use and kept. An empty answer raises the assertion failure
    // and is fetched again on the next call.
    if (FOperatorId.isEmpty()) FOperatorId = calls_->GetOperatorId();
    return checked(FOperatorId, FOperatorId);
}

bool TybClientAppInfo::IsAdmin() {
    // Refreshed once after each account change, and only while HasOperator holds; otherwise the
    // cached flag is returned.
    if (FAdminFlagStale && HasOperator()) {
        FAdminFlag = calls_->OperatorIsAdmin(FOperatorAccount);
        FAdminFlagStale = false;
    }
    return FAdminFlag;
}

void TybClientAppInfo::SetOperatorAccount(const QString& account) {
    // Setting the same account again keeps the cached admin flag.
    if (account == FOperatorAccount) return;
    FOperatorAccount = account;
    FAdminFlagStale = true;
}

void TybClientAppInfo::ClearSmsSession() {
    FSmsAccount.clear();
    FSmsPassword.clear();
    FOperatorId.clear();
    FOperatorPassword.clear();
    // Goes through the setter so that a previous operator marks the flag stale; FAdminFlag is then
    // reset, so IsAdmin answers false until it can refresh.
    SetOperatorAccount(QString());
    FAdminFlag = false;
}

TybClientAppInfo& GetClientAppInfo() {
    // One session object per process, made on first use.
    static TybClientAppInfo info;
    return info;
}

}  // namespace yb
