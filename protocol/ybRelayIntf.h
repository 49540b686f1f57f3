/*
 * Declares the relay service interface and everything generated from its method table: the pure
 * virtual IybRService, the metadata types that describe each method and parameter, the conversions
 * between C++ values and message variants, and the server entry points. The helper macros walk
 * each method's parameter tuples at preprocessing time and map each direction and type token to a
 * C++ parameter type, so a signature is written only in the table. The server path reads each
 * parameter through FromWire and writes each result or back-parameter through ToWire, with the
 * wire type and flags that WireType and WireFlags give its relay type.
 */
#pragma once

// The relay interface "ybRService" of the service library "ybRelay", declared once.
//
// YB_RELAY_METHODS(M) lists every method in declaration order as
//     M(Name, Result, (Dir, ParamName, Type)...)
// with Dir In, Var or Out, Type one of WideString, String, Integer, Double, DateTime,
// Boolean, Variant, and Result one of those or None. The interface below, the client
// proxy (ybRelayProx) and the server-side dispatcher (HandleRelayRequest) are all expanded
// from this one table, so a name or a parameter can't differ between the two sides.
// A request names its method by name only: the spelling (with its mixed "yb"/"YB"
// prefixes) is part of the protocol.

#include "platform/remoting/BinMessage.h"
#include "platform/win/DateTime.h"

#include <QString>
#include <QVariant>

#include <cstdint>
#include <span>

// clang-format off
#define YB_RELAY_METHODS(M) \
    M(ybAccountApply, Boolean, (In, Account, WideString), (In, Password, WideString), \
      (In, Contact, WideString), (In, Email, WideString), (In, Company, WideString), \
      (In, Phone, WideString), (In, Mobil, WideString), (In, IMNo, WideString), \
      (In, VerifyCode, WideString), (Var, rLastError, WideString)) \
    M(ybAccountLoad, Boolean, (Out, Host, String), (Out, User, String), (Out, Password, String), \
      (Out, WindowsSecurity, Boolean), (Out, SMSDBName, String), (Out, QueryDBName, String), \
      (Out, LastError, String)) \
    M(ybAccountSave, Boolean, (In, Host, String), (In, User, String), (In, Password, String), \
      (In, FWindowsSecurity, Boolean), (In, SMSDBName, String), (In, QueryDBName, String), \
      (Out, LastError, String)) \
    M(ybAccTotal, Boolean, (Out, VAccount, WideString), (Out, TotalBuy, Double), \
      (Out, VName, WideString), (Out, TotalSend, Double), (Out, TotalRemain, Double), \
      (Out, LastPayDate, WideString)) \
    M(ybAccVerify, Boolean, (In, Account, WideString), (In, Password, WideString)) \
    M(ybAccVerifyOper, Boolean, (In, OperAccount, WideString), (In, OperPassword, WideString)) \
    M(ybAddOperator, Boolean, (In, OperatorAccount, WideString), \
      (In, OperatorPassword, WideString), (In, Mobile, WideString), (Out, LastError, WideString)) \
    M(ybBindingMobil, None) \
    M(ybCardPay, Boolean, (In, CardNo, WideString), (In, CardPass, WideString), \
      (Var, AMsg, WideString)) \
    M(ybChangePassword, Integer, (In, OldPass, WideString), (In, NewPass, WideString)) \
    M(ybClearTables, None, (In, Tables, String)) \
    M(ybCreateNewPlan, Boolean, (In, nRuleID, Integer)) \
    M(ybDatasetInsertIdentity, String, (In, TableName, String), (In, Data, Variant), \
      (In, IdField, String)) \
    M(ybDeleteOperator, Boolean, (In, OperatorAccount, WideString), (Out, LastError, WideString)) \
    M(ybDoSql, Integer, (In, szSQL, WideString)) \
    M(ybExecIdentity, Integer, (In, SQL, String)) \
    M(ybGetAccount, Boolean, (Out, VAccount, WideString), (Out, VPassword, WideString), \
      (Out, VRunDB, WideString), (Out, VInteral, Integer), (Out, VIsRun, Boolean)) \
    M(ybGetAccountMobile, WideString) \
    M(ybGetAccountType, Boolean, (Var, AType, Integer)) \
    M(ybGetAvailableAccount, Boolean, (Out, Accounts, String), (Out, AccountNames, String)) \
    M(ybGetFeeBill, Variant, (Var, szAccount, WideString)) \
    M(ybGetHistoryPay, Variant) \
    M(ybGetLastId, Integer) \
    M(ybGetOperatorId, Boolean, (Out, OperatorId, Integer), (Out, LastError, WideString)) \
    M(ybGetOperatorList, Boolean, (Out, OperatorList, Variant), (Out, LastError, WideString)) \
    M(ybGetPresentInfo, Variant) \
    M(ybIsNullConfig, Boolean) \
    M(ybModifyOperator, Boolean, (In, OldOperatorAccount, WideString), \
      (In, NewOperatorAccount, WideString), (In, NewOperatorPassword, WideString), \
      (In, Mobile, WideString), (Out, LastError, WideString)) \
    M(ybOpenSql, Variant, (In, szSQL, WideString)) \
    M(ybOperatorInfo, WideString) \
    M(ybOperatorIsAdmin, Boolean, (In, OperatorAccount, WideString), (Out, IsAdmin, Boolean), \
      (Out, LastError, WideString)) \
    M(ybOperatorRemaining, Boolean, (Out, OperatorRemaining, Integer), \
      (Out, LastError, WideString)) \
    M(ybOperatorSendIdApply, Boolean, (In, OperatorAccount, WideString), \
      (Out, SendId, WideString), (Out, LastError, WideString)) \
    M(ybOperatorSendIdCancel, Boolean, (In, OperatorAccount, WideString), \
      (Out, LastError, WideString)) \
    M(ybReceive, Boolean) \
    M(ybSendMulti, Boolean, (In, ARecvNos, WideString), (In, AContent, WideString), \
      (In, AComment, WideString), (In, AOperID, WideString), (Var, AMsg, WideString)) \
    M(ybSetAccount, Boolean, (In, szAccount, WideString), (In, szPassword, WideString), \
      (In, szIsRun, WideString), (In, nInteral, Integer), (Var, szRunDB, WideString)) \
    M(ybSetCurrentOperator, Boolean, (In, Name, String), (In, Password, String)) \
    M(ybSetOperatorRemaining, Boolean, (In, OperatorAccount, WideString), \
      (In, OperatorRemaining, Integer), (Out, LastError, WideString)) \
    M(ybUpgrade, None) \
    M(ybAccVerifyMobile, Boolean, (In, Mobile, String), (In, Password, String), \
      (Out, Info, Variant)) \
    M(ybSetOperator, Boolean, (In, mAccount, String), (In, mPassword, String), \
      (In, sAccount, String), (In, sPassword, String)) \
    M(ybRegetPassword, Boolean, (In, Mobile, String)) \
    M(trlDoSql, Integer, (In, szSQL, WideString)) \
    M(trlGetLastId, Integer) \
    M(trlOpenSql, Variant, (In, szSQL, WideString)) \
    M(trlSaveProc, Boolean, (In, AProcName, String), (In, AContent, String)) \
    M(tiCustomSend, Boolean) \
    M(YBAddCalendarRule, Boolean, (In, Mobiles, WideString), (In, Content, WideString), \
      (In, IsSmsSend, Boolean), (In, IsMulti, Boolean), (In, sDateTime, DateTime), \
      (In, mTimeMode, Integer), (In, mBeginDate, DateTime), (In, mEndDate, DateTime), \
      (In, mTime, DateTime), (In, mWeeks, WideString), (In, mInterval, Integer), \
      (Var, RuleId, Integer), (Var, LastError, WideString)) \
    M(YBGetCalendarRules, Boolean, (In, BeginDate, DateTime), (In, EndDate, DateTime), \
      (Var, RuleData, Variant), (Var, LastError, WideString)) \
    M(YBModifyCalendarRule, Boolean, (In, RuleId, Integer), (In, Mobiles, WideString), \
      (In, Content, WideString), (In, IsSmsSend, Boolean), (In, IsMulti, Boolean), \
      (In, sDateTime, DateTime), (In, mTimeMode, Integer), (In, mBeginDate, DateTime), \
      (In, mEndDate, DateTime), (In, mTime, DateTime), (In, mWeeks, WideString), \
      (In, mInterval, Integer), (Var, LastError, WideString)) \
    M(YBDeleteCalendarRule, Boolean, (In, RuleId, Integer), (Var, LastError, WideString)) \
    M(ybGetContactorMobiles, Variant) \
    M(YBSetPersonMoneyEnabled, Boolean, (In, Enabled, Boolean), (Var, LastError, WideString)) \
    M(YBGetPersonMoneyInfo, Boolean, (Var, Enabled, Boolean), (Var, Alarm, Boolean), \
      (Var, LastError, WideString)) \
    M(YBSetPersonMoneyAlarm, Boolean, (In, Enabled, Boolean), (Var, LastError, WideString)) \
    M(YBAddPersonMoneyIO, Boolean, (In, MoneyType, WideString), (In, Money, Double), \
      (In, Comment, WideString), (Var, LastError, WideString)) \
    M(YBQueryPersonMoneyIOs, Boolean, (In, MoneyType, WideString), (In, BeginDate, DateTime), \
      (In, EndDate, DateTime), (In, MaxMoney, Double), (In, MinMoney, Double), \
      (Var, IOData, Variant), (Var, LastError, WideString)) \
    M(YBGetPersonMoneyInit, Boolean, (In, DateTime1, DateTime), (Var, Money, Double), \
      (Var, LastError, WideString)) \
    M(YBGetPersonMoneyTypes, Boolean, (Var, TypeData, Variant), (Var, LastError, WideString)) \
    M(YBGetPersonMoneyTypeTotals, Boolean, (In, BeginDate, DateTime), (In, EndDate, DateTime), \
      (Var, TotalData, Variant), (Var, LastError, WideString)) \
    M(YBGetPersonMoneyIOs, Boolean, (Var, IOData, Variant), (Var, LastError, WideString)) \
    M(ybSetPersonMoneyInit, Boolean, (In, Money, Double), (Var, LastError, WideString)) \
    M(YBUserGroupApply, Boolean, (In, GroupName, WideString), (Var, GroupId, Integer), \
      (Var, GroupSPCode, WideString), (Var, LastError, WideString)) \
    M(YBUserGroupDisable, Boolean, (In, GroupId, Integer), (Var, LastError, WideString)) \
    M(YBUserGroupEnable, Boolean, (Var, SPCode, WideString), (In, GroupId, Integer), \
      (Var, LastError, WideString)) \
    M(YBUserGroupInfo, Boolean, (Var, Data, Variant), (Var, LastError, WideString)) \
    M(YBUserGroupGetMembers, Boolean, (In, GroupId, Integer), (Var, Data, Variant), \
      (Var, LastError, WideString)) \
    M(YBUserGroupAddMember, Boolean, (In, GroupId, Integer), (In, MemberName, WideString), \
      (In, MemberMobile, WideString), (Var, MemberId, Integer), (Var, LastError, WideString)) \
    M(YBUserGroupModifyMember, Boolean, (In, GroupId, Integer), (In, MemberId, Integer), \
      (In, MemberName, WideString), (In, MemberMobile, WideString), (In, AllowSend, Boolean), \
      (Var, LastError, WideString)) \
    M(YBUserGroupDeleteMember, Boolean, (In, GroupId, Integer), (In, MemberId, Integer), \
      (Var, LastError, WideString)) \
    M(YBUserGroupGetMessages, Boolean, (In, GroupId, Integer), (In, BeginDate, DateTime), \
      (In, EndDate, DateTime), (Var, Data, Variant), (Var, LastError, WideString)) \
    M(ybUserGroupSetGroupNameSend, Boolean, (In, GroupId, Integer), (In, Send, Boolean), \
      (Var, LastError, WideString)) \
    M(ybGetOperatorSPCodeInfo, Boolean, (Var, Info, WideString), (Var, LastError, WideString)) \
    M(YBGetChildAccountChargeInfo, Boolean, (In, Account, String), (Var, Data, Variant), \
      (Var, LastError, WideString)) \
    M(YBGetChildAccountChargeInfos, Boolean, (Var, Data, Variant), (Var, LastError, WideString)) \
    M(YBAddChildAccount, Boolean, (In, ChildAccount, String), (Var, LastError, WideString)) \
    M(YBGetAccountAttribute, Boolean, (Var, Attr, Integer), (Var, LastError, WideString)) \
    M(YBGetInvestigates, Boolean, (Var, Data, Variant), (Var, LastError, WideString)) \
    M(YBInvestigateApply, Boolean, (In, Title, WideString), (In, Content, WideString), \
      (Var, LastError, WideString)) \
    M(YBSpecialSPCodeSend, Boolean, (In, Content, WideString), (In, SPCode, WideString), \
      (In, Mobiles, WideString), (Var, LastError, WideString)) \
    M(YBInvestigateResult, Boolean, (In, InvestigateId, Integer), (Var, Data, Variant), \
      (Var, LastError, WideString)) \
    M(YBInvestigateGetMobiles, Boolean, (In, InvestigateId, Integer), (In, Key, WideString), \
      (Var, Data, Variant), (Var, LastError, WideString)) \
    M(YBInvestigateFinish, Boolean, (In, InvestigateId, Integer), (Var, LastError, WideString)) \
    M(YBInvestigateModify, Boolean, (In, InvestigateId, Integer), (In, Title, WideString), \
      (In, Content, WideString), (In, RemoveResult, Boolean), (Var, LastError, WideString)) \
    M(tiIM, String) \
    M(tiImport, Boolean, (In, ADir, String)) \
    M(tiPhoneQuery, Boolean) \
    M(tiResend, None) \
    M(tiWhoami, String) \
    M(YBGetSigns, Boolean, (Var, Data, Variant), (Var, LastError, WideString)) \
    M(YBAddSign, Boolean, (In, Sign, WideString), (Var, Id, Integer), (Var, LastError, WideString)) \
    M(YBModifySign, Boolean, (In, Id, Integer), (In, Sign, WideString), \
      (Var, LastError, WideString)) \
    M(YBDeleteSign, Boolean, (In, Id, Integer), (Var, LastError, WideString)) \
    M(YBUploadContactors, Boolean, (In, ContactorData, Variant), (In, GroupData, Variant), \
      (In, LinkData, Variant), (Var, LastError, WideString)) \
    M(YBDownloadContactors, Boolean, (Var, ContactorData, Variant), (Var, GroupData, Variant), \
      (Var, LinkData, Variant), (In, DeleteData, Boolean), (Var, LastError, WideString)) \
    M(YBGetPublicTemplateTypes, Boolean, (Var, Data, Variant), (Var, LastError, WideString)) \
    M(YBGetPublicTemplates, Boolean, (In, TypeId, Integer), (Var, Data, Variant), \
      (Var, LastError, WideString)) \
    M(YBGetRemainingAlarm, Boolean, (Var, RemainingAlarm, Integer), \
      (Var, LastError, WideString)) \
    M(YBSetRemainingAlarm, Boolean, (Var, RemainingAlarm, Integer), \
      (Var, LastError, WideString)) \
    M(YBGetBroadcasts, Boolean, (Var, Data, Variant), (Var, LastError, WideString)) \
    M(YBAddBroadcast, Boolean, (In, Content, WideString), (In, BroadcastType, Integer), \
      (In, FinishTime, DateTime), (Var, LastError, WideString)) \
    M(YBModifyBroadcast, Boolean, (In, Id, Integer), (In, Content, WideString), \
      (In, BroadcastType, Integer), (In, FinishTime, DateTime), (Var, LastError, WideString)) \
    M(YBDeleteBroadcast, Boolean, (In, Id, Integer), (Var, LastError, WideString)) \
    M(YBReceiveBroadcasts, Boolean, (Var, Data, Variant), (Var, LastError, WideString)) \
    M(YBGetAdminId, Boolean, (Var, AdminId, Integer), (Var, LastError, WideString)) \
    M(YBUserGroupSend, Boolean, (In, UserGroupId, Integer), (In, Content, WideString), \
      (Var, LastError, WideString)) \
    M(YBUserGroupModify, Boolean, (In, UserGroupId, Integer), (In, GroupName, WideString), \
      (Var, LastError, WideString)) \
    M(YBGetAccountNames, Boolean, (In, Host, String), (In, DBUser, String), \
      (In, DBPassword, String), (Var, AccountNames, String), (Var, LastError, WideString)) \
    M(YBGetUserGroupSPCode, Boolean, (In, GroupId, Integer), (Var, SPCode, WideString), \
      (Var, LastError, WideString)) \
    M(YBGetAccApplyVerifyCode, Boolean, (In, Mobile, WideString), (Var, LastError, WideString))
// clang-format on

// ---- Expansion helpers -------------------------------------------------------------------

// Applies macro to every (Dir, Name, Type) tuple; the _COMMA form separates with commas.
#define YB_RELAY_PARENS ()
// Nests the rescans of its argument three levels of three deep down to EXPAND1. Each rescan lets
// one more deferred YB_RELAY_FOR_EACH_AGAIN run, which bounds how many tuples one method may list.
// The longest lists in the table, YBAddCalendarRule and YBModifyCalendarRule, have 13.
#define YB_RELAY_EXPAND(...) YB_RELAY_EXPAND3(YB_RELAY_EXPAND3(YB_RELAY_EXPAND3(__VA_ARGS__)))
#define YB_RELAY_EXPAND3(...) YB_RELAY_EXPAND2(YB_RELAY_EXPAND2(YB_RELAY_EXPAND2(__VA_ARGS__)))
#define YB_RELAY_EXPAND2(...) YB_RELAY_EXPAND1(YB_RELAY_EXPAND1(YB_RELAY_EXPAND1(__VA_ARGS__)))
// The innermost level only rescans its arguments; all the depth comes from the nesting above it.
#define YB_RELAY_EXPAND1(...) __VA_ARGS__
// __VA_OPT__ makes an empty list expand to nothing, so a method such as ybBindingMobil gets no
// locals, no parameters and no writes.
#define YB_RELAY_FOR_EACH(macro, ...) \
    __VA_OPT__(YB_RELAY_EXPAND(YB_RELAY_FOR_EACH_STEP(macro, __VA_ARGS__)))
// Applies macro to the first tuple by juxtaposition, since macro (Dir, Name, Type) is a call, then
// emits the step for the rest. YB_RELAY_PARENS keeps YB_RELAY_FOR_EACH_AGAIN apart from its
// parentheses, so it is not invoked during this expansion, where STEP could not be re-entered. The
// next rescan from YB_RELAY_EXPAND calls it.
#define YB_RELAY_FOR_EACH_STEP(macro, param, ...) \
    macro param __VA_OPT__(YB_RELAY_FOR_EACH_AGAIN YB_RELAY_PARENS(macro, __VA_ARGS__))
// Yields only the step macro's name. Because it runs on a later rescan, the recursion is legal.
#define YB_RELAY_FOR_EACH_AGAIN() YB_RELAY_FOR_EACH_STEP
#define YB_RELAY_FOR_EACH_COMMA(macro, ...) \
    __VA_OPT__(YB_RELAY_EXPAND(YB_RELAY_FOR_EACH_COMMA_STEP(macro, __VA_ARGS__)))
// The comma sits inside __VA_OPT__, so it appears only between tuples: no leading or trailing
// comma, and none for a single tuple.
#define YB_RELAY_FOR_EACH_COMMA_STEP(macro, param, ...) \
    macro param __VA_OPT__(, YB_RELAY_FOR_EACH_COMMA_AGAIN YB_RELAY_PARENS(macro, __VA_ARGS__))
#define YB_RELAY_FOR_EACH_COMMA_AGAIN() YB_RELAY_FOR_EACH_COMMA_STEP

// C++ types: values, in-parameters, var/out references, results.
#define YB_RELAY_VALUE_WideString QString
// String and WideString share one C++ type; only the wire type that WireType gives them differs.
#define YB_RELAY_VALUE_String QString
#define YB_RELAY_VALUE_Integer int
#define YB_RELAY_VALUE_Double double
// Fully qualified so that expansions compile outside namespace yb too.
#define YB_RELAY_VALUE_DateTime ::yb::TDateTime
#define YB_RELAY_VALUE_Boolean bool
#define YB_RELAY_VALUE_Variant QVariant
// Valid only as a Result: void makes both the virtual method and the dispatcher's invoke lambda
// return nothing.
#define YB_RELAY_VALUE_None void
// Type is pasted onto the prefix, so it must be exactly one of the spelled names; any other token
// leaves an undefined name and fails to compile.
#define YB_RELAY_VALUE(Type) YB_RELAY_VALUE_##Type
// In parameters take texts and variants by const reference, and scalars and TDateTime by value.
#define YB_RELAY_IN_WideString const QString&
#define YB_RELAY_IN_String const QString&
#define YB_RELAY_IN_Integer int
#define YB_RELAY_IN_Double double
#define YB_RELAY_IN_DateTime ::yb::TDateTime
#define YB_RELAY_IN_Boolean bool
#define YB_RELAY_IN_Variant const QVariant&
// Chosen by pasting the direction token, so Dir must be exactly In, Var or Out.
#define YB_RELAY_ARG_In(Type) YB_RELAY_IN_##Type
// NOLINTBEGIN(bugprone-macro-parentheses): these expand to types
#define YB_RELAY_ARG_Var(Type) YB_RELAY_VALUE_##Type&
#define YB_RELAY_ARG_Out(Type) YB_RELAY_VALUE_##Type&
// NOLINTEND(bugprone-macro-parentheses)
#define YB_RELAY_PARAM_DECL(Dir, Name, Type) YB_RELAY_ARG_##Dir(Type) Name
// Wraps the comma-separated declarations in parentheses; an empty list gives ().
#define YB_RELAY_SIGNATURE(...) (YB_RELAY_FOR_EACH_COMMA(YB_RELAY_PARAM_DECL, __VA_ARGS__))

namespace yb {

// Compared byte for byte with the library and interface names a request carries; a mismatch is
// answered as an unknown interface.
inline constexpr char RelayLibraryName[] = "ybRelay";
inline constexpr char RelayInterfaceName[] = "ybRService";
// Braced GUID text of the interface, kept beside its names.
inline constexpr char RelayInterfaceGuid[] = "{FF5CFF82-CF0B-4E69-8B2D-73D1BC0A83B4}";

// Texts: QString in memory; WideString travels as UTF-16, String as GBK bytes.
// A Variant is Empty (invalid QVariant), Null (VarNull()) or a data packet (QByteArray).
class IybRService {
public:
    // Virtual so an implementation can be destroyed through this interface.
    virtual ~IybRService() = default;

// Adds one pure virtual member per table entry. For example, the ybCardPay entry becomes virtual
// bool ybCardPay(const QString& CardNo, const QString& CardPass, QString& AMsg) = 0. The macro is
// undefined right afterwards so its name stays local.
#define YB_RELAY_DECLARE_PURE(Method, Result, ...) \
    virtual YB_RELAY_VALUE(Result) Method YB_RELAY_SIGNATURE(__VA_ARGS__) = 0;
    YB_RELAY_METHODS(YB_RELAY_DECLARE_PURE)
#undef YB_RELAY_DECLARE_PURE
};

// The table as data, for the dispatcher, the documents and the tests.
enum class TRelayType : std::uint8_t {
    // Only as a method result: the method returns nothing and no "Result" is written.
    None,
    WideString,
    String,
    Integer,
    Double,
    // Travels as a Double flagged roDateTime and reaches C++ as TDateTime.
    DateTime,
    Boolean,
    // Passed through as a QVariant in both directions.
    Variant
};
// In is read from the request only. Var is read, then written back after the call. Out is never
// read, only written back.
enum class TRelayDir : std::uint8_t { In, Var, Out };

struct TRelayParamInfo {
    TRelayDir Dir;
    // The stringized parameter name, which is also the key under which the value is read and
    // written. It is nullptr only in the sentinel that ends each parameter array, and Params never
    // includes that sentinel.
    const char* Name;
    TRelayType Type;
};

struct TRelayMethodInfo {
    // The name as the protocol spells it, case included.
    const char* Name;
    // None when the method returns nothing.
    TRelayType Result;
    // Parameters in declaration order, sentinel excluded; empty for a method without parameters.
    std::span<const TRelayParamInfo> Params;
};

// Every method in declaration order.
std::span<const TRelayMethodInfo> RelayMethods();
// Exact, case-sensitive match, or nullptr for an unknown name. The pointer refers into a static
// constexpr table.
const TRelayMethodInfo* FindRelayMethod(QByteArrayView name);

// How a relay type is written: its wire type and flags.
TROType WireType(TRelayType type);
// roDateTime for DateTime, 0 for every other type.
std::uint8_t WireFlags(TRelayType type);

// Between C++ values and the message's QVariant form.
inline QVariant ToWire(const QString& v) {
    // Both string kinds become a QString variant; the wire type passed alongside tells the message
    // how to encode it.
    return v;
}
inline QVariant ToWire(int v) {
    return v;
}
inline QVariant ToWire(double v) {
    return v;
}
inline QVariant ToWire(TDateTime v) {
    // fromValue keeps the TDateTime type in the variant, so the value stays a date instead of
    // becoming a plain double.
    return QVariant::fromValue(v);
}
inline QVariant ToWire(bool v) {
    return v;
}
inline QVariant ToWire(const QVariant& v) {
    // Copied as is, so Empty stays Empty and Null stays Null.
    return v;
}
// The overload is chosen by the type of the dispatcher's local. Texts, integers, doubles and
// Booleans use QVariant's own conversions, which give an empty text, 0 or false when the value
// can't be converted. A date goes through VarToDateTime, which gives day 0 for Null or Empty and
// raises EVariantTypeCastError for a value that is no date.
void FromWire(const QVariant& wire, QString& v);
void FromWire(const QVariant& wire, int& v);
void FromWire(const QVariant& wire, double& v);
void FromWire(const QVariant& wire, TDateTime& v);
void FromWire(const QVariant& wire, bool& v);
void FromWire(const QVariant& wire, QVariant& v);

// The server side: decodes one request, calls the method of `target`, and returns the
// encoded answer (compressed when the request was). A yb::Exception or std::exception
// raised by the method, or an unknown library, interface or method, becomes an exception
// answer; a request that can't be read raises EROMessageError.
QByteArray HandleRelayRequest(IybRService& target, QByteArrayView request);

// How a handled request ended, for the server's log: the exception answered, if any.
struct TRelayOutcome {
    // True only when an exception answer was produced.
    bool Raised = false;
    // The yb::Exception's class name, or "Exception" for any other std::exception.
    QByteArray ClassName;
    // The exception's message, as it was put into the answer.
    QString Message;
};
// HandleRelayRequest for a request already read (of kind Request); `outcome` tells how it
// ended without reading the answer again.
QByteArray HandleRelayRequest(IybRService& target, const TBinMessage& request,
                              TRelayOutcome& outcome);

}  // namespace yb
