#pragma once

// Service access of the plug-in: the session object, the process's relay client, the relay
// wrappers, the SQL channels, the mobile-number rules and the help.

#include "client/service/uInfoBox.h"
#include "lib/mivra/mvROClient.h"
#include "platform/data/DBClient.h"
#include "platform/ui/TrayIcon.h"
#include "platform/win/Registry.h"
#include "platform/win/SysUtils.h"
#include "protocol/ybRelayIntf.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>

namespace yb {

// The string grid's cursor (platform/ui/Grids.h), kept out of this header: windows of the
// data grid library include this one, and the two grid headers name their options alike.
class IGridCursor;

// ---- Relay client ----

class TcrROClient final : public TmvROClient {
public:
    using TmvROClient::TmvROClient;

    // The relay interface of the cached proxy, pointed at the client's host and port.
    std::shared_ptr<IybRService> GetRelayService();

protected:
    TProxyClass ProxyClass() const override;
};

// The process's relay client: null until CreateROClient; never freed.
TcrROClient* GetROClient();
TcrROClient& CreateROClient();
// GetRelayService of the process's relay client; raises when none was created.
std::shared_ptr<IybRService> GetRelayService();

// ---- Relay wrappers ----
//
// One wrapper per relay method, named after it without its "yb"/"YB" prefix. Unless a
// wrapper says otherwise, a logical failure is returned (with the method's error text where
// it has one) and exceptions pass to the caller. "Shows" means the error text in
// ShowInfoBox; "aborts" means the silent abort (EAbort) after that box.
// Packets are QVariants: Empty, Null (VarNull()) or a data packet.

// Server configuration.
bool IsNullConfig();
// Empties its text outputs before the call.
bool AccountLoad(QString& host, QString& user, QString& password, bool& windowsSecurity,
                 QString& smsDBName, QString& queryDBName, QString& lastError);
bool AccountSave(const QString& host, const QString& user, const QString& password,
                 bool windowsSecurity, const QString& smsDBName, const QString& queryDBName,
                 QString& lastError);
bool GetAccountNames(const QString& host, const QString& dbUser, const QString& dbPassword,
                     QString& accountNames, QString& lastError);
bool GetAccount(QString& vAccount, QString& vPassword, QString& vRunDB, int& vInteral,
                bool& vIsRun);
// Every exception becomes False.
bool SetAccount(const QString& account, const QString& password, const QString& isRun, int interval,
                QString& runDB);
void BindingMobil();
// Its callers ignore the answer.
bool CreateNewPlan(int nRuleID);

// Accounts and sign-in.
// lastError comes back with the server's text (it is sent empty).
bool AccountApply(const QString& account, const QString& password, const QString& contact,
                  const QString& email, const QString& company, const QString& phone,
                  const QString& mobil, const QString& imNo, const QString& verifyCode,
                  QString& lastError);
bool GetAccApplyVerifyCode(const QString& mobile, QString& lastError);
// Empties info before the call.
bool AccVerifyMobile(const QString& mobile, const QString& password, QVariant& info);
// A password or an operator's name as the sign-in sends it: the sign-in's parameters are GBK
// text, where a character GBK lacks is '?'. One set through a wide parameter is set the same
// way, and a typed password is compared with the session's the same way, or they would never
// match.
QString SignInText(const QString& typed);
// Tells the server the signed-in account and operator; False is a refusal, which callers
// must treat as a failed sign-in.
bool SetOperator(const QString& mAccount, const QString& mPassword, const QString& sAccount,
                 const QString& sPassword);
// True when the password was sent again; transport failures pass to the caller.
bool RegetPassword(const QString& mobile);
// 0 changed; 1 refused because SMS querying is off; other values failed.
int ChangePassword(const QString& oldPass, const QString& newPass);
bool AccTotal(QString& vAccount, double& totalBuy, QString& vName, double& totalSend,
              double& totalRemain, QString& lastPayDate);
// msg comes back with the server's text (it is sent empty).
bool CardPay(const QString& cardNo, const QString& cardPass, QString& msg);
// Dataset loaders: a Null (or Empty) packet gives False and leaves the dataset as it was;
// otherwise the packet opens the dataset and the result is whether it holds a row.
// GetFeeBill also hands back the account name.
bool GetFeeBill(TClientDataSet& dataSet, QString& account);
bool GetHistoryPay(TClientDataSet& dataSet);
bool GetPresentInfo(TClientDataSet& dataSet);
bool GetRemainingAlarm(int& remainingAlarm, QString& lastError);
// The value the server hands back is dropped.
bool SetRemainingAlarm(int remainingAlarm, QString& lastError);
bool GetAccountType(int& aType);
bool GetAccountAttribute(int& attr, QString& lastError);
bool GetAdminId(int& adminId, QString& lastError);
bool GetChildAccountChargeInfos(QVariant& data, QString& lastError);
bool GetChildAccountChargeInfo(const QString& account, QVariant& data, QString& lastError);
bool AddChildAccount(const QString& childAccount, QString& lastError);

// Operators.
// Fills the packet (emptied first); a refusal shows the server's text and gives False.
bool GetOperatorList(QVariant& operatorList);
// A refusal shows the server's text and gives False.
bool AddOperator(const QString& operatorAccount, const QString& operatorPassword,
                 const QString& mobile);
bool ModifyOperator(const QString& oldOperatorAccount, const QString& newOperatorAccount,
                    const QString& newOperatorPassword, const QString& mobile);
bool DeleteOperator(const QString& operatorAccount);
bool SetOperatorRemaining(const QString& operatorAccount, int operatorRemaining);
// A refusal shows the server's text and aborts.
QString OperatorSendIdApply(const QString& operatorAccount);
void OperatorSendIdCancel(const QString& operatorAccount);
// A refusal shows "传递操作员号失败！" and aborts.
void SetCurrentOperator(const QString& name, const QString& password);
// Whether the operator is the administrator; a refusal shows and aborts.
bool OperatorIsAdmin(const QString& operatorAccount);
// The current operator's remaining messages; a refusal shows and aborts.
int OperatorRemaining();
// The current operator's id as decimal text; a refusal shows and aborts.
QString GetOperatorId();
QString OperatorInfo();
bool GetOperatorSPCodeInfo(QString& info, QString& lastError);

// Sending, SMS groups, signatures, templates, contacts, broadcasts.
// msg comes back with the server's text (it is sent empty).
bool SendMulti(const QString& recvNos, const QString& content, const QString& comment,
               const QString& operId, QString& msg);
bool SpecialSPCodeSend(const QString& content, const QString& spCode, const QString& mobiles,
                       QString& lastError);
bool UserGroupInfo(QVariant& data, QString& lastError);
bool UserGroupApply(const QString& groupName, int& groupId, QString& groupSPCode,
                    QString& lastError);
bool UserGroupModify(int userGroupId, const QString& groupName, QString& lastError);
bool UserGroupDisable(int groupId, QString& lastError);
bool UserGroupEnable(QString& spCode, int groupId, QString& lastError);
bool GetUserGroupSPCode(int groupId, QString& spCode, QString& lastError);
bool UserGroupSetGroupNameSend(int groupId, bool send, QString& lastError);
bool UserGroupGetMembers(int groupId, QVariant& data, QString& lastError);
bool UserGroupAddMember(int groupId, const QString& memberName, const QString& memberMobile,
                        int& memberId, QString& lastError);
bool UserGroupModifyMember(int groupId, int memberId, const QString& memberName,
                           const QString& memberMobile, bool allowSend, QString& lastError);
bool UserGroupDeleteMember(int groupId, int memberId, QString& lastError);
bool UserGroupGetMessages(int groupId, TDateTime beginDate, TDateTime endDate, QVariant& data,
                          QString& lastError);
bool UserGroupSend(int userGroupId, const QString& content, QString& lastError);
bool GetSigns(QVariant& data, QString& lastError);
bool AddSign(const QString& sign, int& id, QString& lastError);
bool ModifySign(int id, const QString& sign, QString& lastError);
bool DeleteSign(int id, QString& lastError);
bool GetPublicTemplateTypes(QVariant& data, QString& lastError);
bool GetPublicTemplates(int typeId, QVariant& data, QString& lastError);
bool UploadContactors(const QVariant& contactorData, const QVariant& groupData,
                      const QVariant& linkData, QString& lastError);
bool DownloadContactors(QVariant& contactorData, QVariant& groupData, QVariant& linkData,
                        bool deleteData, QString& lastError);
QVariant GetContactorMobiles();
// A refusal shows the server's text and gives False.
bool GetBroadcasts(QVariant& data);
bool AddBroadcast(const QString& content, int broadcastType, TDateTime finishTime,
                  QString& lastError);
bool ModifyBroadcast(int id, const QString& content, int broadcastType, TDateTime finishTime,
                     QString& lastError);
bool DeleteBroadcast(int id, QString& lastError);
bool ReceiveBroadcasts(QVariant& data, QString& lastError);

// Schedule rules, personal wallet, surveys.
bool GetCalendarRules(TDateTime beginDate, TDateTime endDate, QVariant& ruleData,
                      QString& lastError);
bool AddCalendarRule(const QString& mobiles, const QString& content, bool isSmsSend, bool isMulti,
                     TDateTime sDateTime, int mTimeMode, TDateTime mBeginDate, TDateTime mEndDate,
                     TDateTime mTime, const QString& mWeeks, int mInterval, int& ruleId,
                     QString& lastError);
bool ModifyCalendarRule(int ruleId, const QString& mobiles, const QString& content, bool isSmsSend,
                        bool isMulti, TDateTime sDateTime, int mTimeMode, TDateTime mBeginDate,
                        TDateTime mEndDate, TDateTime mTime, const QString& mWeeks, int mInterval,
                        QString& lastError);
bool DeleteCalendarRule(int ruleId, QString& lastError);
bool GetPersonMoneyInfo(bool& enabled, bool& alarm, QString& lastError);
bool SetPersonMoneyEnabled(bool enabled, QString& lastError);
bool SetPersonMoneyInit(double money, QString& lastError);
bool GetPersonMoneyInit(TDateTime dateTime1, double& money, QString& lastError);
bool AddPersonMoneyIO(const QString& moneyType, double money, const QString& comment,
                      QString& lastError);
bool GetPersonMoneyIOs(QVariant& ioData, QString& lastError);
bool QueryPersonMoneyIOs(const QString& moneyType, TDateTime beginDate, TDateTime endDate,
                         double maxMoney, double minMoney, QVariant& ioData, QString& lastError);
bool GetPersonMoneyTypes(QVariant& typeData, QString& lastError);
bool GetPersonMoneyTypeTotals(TDateTime beginDate, TDateTime endDate, QVariant& totalData,
                              QString& lastError);
bool GetInvestigates(QVariant& data, QString& lastError);
bool InvestigateApply(const QString& title, const QString& content, QString& lastError);
bool InvestigateModify(int investigateId, const QString& title, const QString& content,
                       bool removeResult, QString& lastError);
bool InvestigateFinish(int investigateId, QString& lastError);
bool InvestigateResult(int investigateId, QVariant& data, QString& lastError);
bool InvestigateGetMobiles(int investigateId, const QString& key, QVariant& data,
                           QString& lastError);

// ---- Composite operations ----

// Whether the server has an SMS account stored; without one, unless silent, shows
// "未设置短信账号之前不能使用该功能，请先设置短信账号！".
bool CheckSmsAccountSet(bool silent);
// Takes the server's stored account and password into the session; True when there is one.
bool LoadSmsAccount();
// Whether the operator has an SP code; a refused call raises Exception with the server's
// text.
bool OperatorHasSPCode();
// The process's one tray icon, owned by the application object.
TTrayIcon& GetTrayIcon();

// ---- SQL ----
//
// Every value enters SQL text through these helpers: text as a literal, integers formatted.

// 'O''Brien'
QString SqlStr(const QString& text);
// N'O''Brien' (a wide literal)
QString SqlNStr(const QString& text);
QString SqlInt(qint64 value);
// A LIKE pattern literal: the text's own wildcards escaped the SQL Server way ([%], [_],
// [[]) and "%" added where the match is open: Contains of "50%" gives '%50[%]%'.
enum class TLikeMatch { Contains, StartsWith, EndsWith };
QString SqlLike(const QString& text, TLikeMatch match = TLikeMatch::Contains);

// SMS database: the query's packet opens the dataset, whose filter text is then emptied.
bool OpenSql(const QString& sql, TClientDataSet& dataSet);
// ERP (query) database: closes the dataset, then as OpenSql.
bool TrlOpenSql(const QString& sql, TClientDataSet& dataSet);
// Runs SQL (statements may be separated by "GO" lines) on the SMS database. Any failure is
// False; it is logged without the SQL text and shown nowhere.
bool DoSql(const QString& sql);
// Logs the exception being handled as DoSql logs its failures: the relay method, the
// exception's class and message, never the SQL text. Never raises.
void LogSqlFailure(const QString& method) noexcept;
// Inserts every row of the packet into the SMS-database table and answers the new identity
// values as decimal text (idField empty: none wanted).
QString DatasetInsertIdentity(const QString& tableName, const QVariant& data,
                              const QString& idField);

// The ERP database's version text ("" without a row).
QString GetErpDBVersion();
// Whether the version begins with code, ASCII letters compared without case.
bool ErpVersionStartsWith(const QString& code);
// Whether the ERP database holds the procedure "[dbo].[YB_GetSuperUser]" / dbo.<procName>.
// Never raise; failures are False. A name of anything but letters, digits and "_" is False
// without a call.
bool HasErpSuperUserProc();
bool ErpProcExists(const QString& procName);
// Whether the ERP user and password are those of a super user; exceptions pass.
bool CheckErpSuperUser(const QString& erpUser, const QString& password);
// The built-in report codes for "not in (...)": 'DRJYBG','DZJYBG','DYJYBG','XJYH','ZYSPBG'
QString GetReportCodeList();
// Clears the current operator's sent and received message logs; stops at the first failure.
bool DeleteOperatorLogs();

// ---- Mobile numbers and message length ----

// 0 valid; -1 wrong length or empty; -2 not only digits; -3 wrong beginning.
int CheckMobile(const QString& mobile);
// CheckMobile with a failure shown in a "提示" box.
int CheckMobileWithMessage(const QString& mobile);
// Full-width commas become "," and trailing commas go.
QString NormalizeMobileList(const QString& mobiles);
// Normalises and checks a comma list of mobiles. With stopOnError the last bad number is
// shown and its code returned; without it nothing is shown and the first number's code is
// returned. When that code is 0, repeats are dropped (input order kept), or with
// showDuplicates the first repeat is shown and -4 returned.
int ValidateMobileList(QString& mobiles, bool showDuplicates, bool stopOnError);
// Key filter of mobile fields: a swallowed key becomes QChar(0).
void FilterMobileKey(int textLength, int selLength, QChar& key);
// Message length as the send forms count it: UTF-16 units.
int SmsTextLength(const QString& text);
// A short receiver text: names (mobiles for empty names) within a budget, "..." when cut.
// names is empty or as long as mobiles (else EAssertionFailed).
QString BuildReceiverSummary(const QStringList& names, const QStringList& mobiles);

// Moves to the next cell of a visible column (width above 0): right, then to the next row's
// first non-fixed column, and with appendRow past the last row into a new row. In the last
// cell without appendRow the cursor stays. False, with nothing moved or added, when no
// non-fixed column is visible.
bool MoveToNextGridCell(IGridCursor& grid, bool appendRow);

// ---- Help ----

// MivraServerInstallDir of "SOFTWARE\Trelm\Mivra\Products" under that root ("" when missing).
QString ReadServerInstallDir(TRegistryRoot root);
// The current user's, else the local machine's, ending with "\".
QString GetServerInstallDir();
// Empty or only blanks.
bool IsBlankText(const QString& text);
// Opens a topic of the help file (blank: the overview); shows "帮助文件不能使用！" when it
// can't be opened.
void ShowHelpTopic(const QString& topic);
void ShowHelp();
// The address OpenOnlineHelp opens: path "/sms2/help.htm" on the host that the key
// OnlineHelpHost of section "System" of mvServer.ini beside the library names ("localhost"
// when none is set).
QString OnlineHelpUrl();
void OpenOnlineHelp();
// The introduction of the quick query codes and the numbers to send them to.
QString GetQuickQueryHelpText();

// ---- Session object ----

enum TRunMode : std::uint8_t { rmStandAlone = 0, rmToolWindow = 1, rmDockedMenu = 2 };

// The two relay calls the session makes, behind an interface so that tests can count them.
class IybSessionCalls {
public:
    virtual ~IybSessionCalls() = default;
    virtual QString GetOperatorId() = 0;
    virtual bool OperatorIsAdmin(const QString& operatorAccount) = 0;
};

// The relay wrappers above.
class TybRelaySessionCalls final : public IybSessionCalls {
public:
    QString GetOperatorId() override;
    bool OperatorIsAdmin(const QString& operatorAccount) override;
};

// The session: what the host told the library, where the relay is, who is signed in.
// Used on the user-interface thread only.
class TybClientAppInfo {
public:
    explicit TybClientAppInfo(
        std::shared_ptr<IybSessionCalls> calls = std::make_shared<TybRelaySessionCalls>());

    // Read and written directly by the sign-in, the exports and the commands.
    QString FSmsAccount;
    QString FSmsPassword;
    bool FSmsAccountReady = false;
    QString FOperatorPassword;
    QString FOperatorId;
    int FServerPort = 0;
    QString FServerHost;
    QString FErpInfo1;
    QString FInitText2;
    QString FErpPassword;
    QString FInitText1;
    QString FErpUser;
    TRunMode FRunMode = rmStandAlone;
    QString FInitText3;
    QString FLoginMobile;

    // Checked readers: raise EAssertionFailed when the account is empty (the password
    // readers test the account, not the password).
    QString SmsAccount() const;
    QString SmsPassword() const;
    QString OperatorAccount() const;
    QString OperatorPassword() const;

    bool HasSmsAccount() const { return !FSmsAccount.isEmpty(); }
    bool HasOperator() const { return !FOperatorAccount.isEmpty(); }

    // Fetched once per session through GetOperatorId; a refusal leaves it empty.
    QString OperatorId();
    // Asks the relay once after every change of the operator; without an operator answers
    // the cached flag.
    bool IsAdmin();
    // A different operator marks the administrator flag for asking again.
    void SetOperatorAccount(const QString& account);

    // Signs the SMS session out (a host change): account, passwords, operator and its id
    // are emptied, and the cached administrator flag is reset so that it can't answer for
    // the previous operator. The account-ready flag and the sign-in mobile stay.
    void ClearSmsSession();

private:
    std::shared_ptr<IybSessionCalls> calls_;
    QString FOperatorAccount;
    bool FAdminFlag = false;
    bool FAdminFlagStale = false;
};

// The process's session object, created empty on the first call.
TybClientAppInfo& GetClientAppInfo();

}  // namespace yb
