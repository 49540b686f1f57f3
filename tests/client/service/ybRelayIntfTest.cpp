/*
 * Checks the relay method table and the server-side dispatcher. The first two tests read the table
 * through RelayMethods and FindRelayMethod. The rest build compressed binary requests with the
 * request helper, pass them to HandleRelayRequest with a TEchoService, and decode the answer bytes
 * with TBinMessage. Errors from the service, an unknown method and an unknown interface all come
 * back inside the answer, and LoadAnswer raises them as EROServerException. Bytes that are not a
 * message make the dispatcher itself throw.
 */
#include "protocol/ybRelayIntf.h"

#include "EchoService.h"

#include "platform/win/Variants.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace yb {
namespace {

TEST(ybRelayIntf, EveryMethodOnceWithItsProtocolSpelling) {
    const auto methods = RelayMethods();
    // The table holds 111 entries, and the set below proves no name appears twice.
    EXPECT_EQ(methods.size(), 111u);
    std::set<std::string> names;
    // insert reports false for a name already in the set, so a repeat fails here and prints that
    // name.
    for (const TRelayMethodInfo& m : methods)
        EXPECT_TRUE(names.insert(m.Name).second) << m.Name;
    // Order and the mixed prefixes are protocol.
    EXPECT_STREQ(methods.front().Name, "ybAccountApply");
    EXPECT_STREQ(methods.back().Name, "YBGetAccApplyVerifyCode");
    for (const char* name : {"ybUserGroupSetGroupNameSend", "YBAddSign", "ybSetPersonMoneyInit",
                             "trlOpenSql", "tiWhoami", "ybBindingMobil"}) {
        EXPECT_NE(FindRelayMethod(name), nullptr) << name;
    }
    // Lookup is case-sensitive: "YBAddSign" is found above, but the same name with a lower-case
    // prefix is not.
    EXPECT_EQ(FindRelayMethod("ybAddSign"), nullptr);
}

TEST(ybRelayIntf, ParameterListsKeepDirectionOrderAndType) {
    const TRelayMethodInfo* modify = FindRelayMethod("YBModifyCalendarRule");
    ASSERT_NE(modify, nullptr);
    // The 13 parameters keep their declared order: index 5 is the DateTime "sDateTime", and the
    // last one is var.
    ASSERT_EQ(modify->Params.size(), 13u);
    EXPECT_STREQ(modify->Params.front().Name, "RuleId");
    EXPECT_STREQ(modify->Params[5].Name, "sDateTime");
    EXPECT_EQ(modify->Params[5].Type, TRelayType::DateTime);
    EXPECT_EQ(modify->Params.back().Dir, TRelayDir::Var);

    const TRelayMethodInfo* enable = FindRelayMethod("YBUserGroupEnable");
    ASSERT_NE(enable, nullptr);
    // Direction is set per parameter, not per method: here the first is var and the second is in.
    EXPECT_STREQ(enable->Params[0].Name, "SPCode");
    EXPECT_EQ(enable->Params[0].Dir, TRelayDir::Var);
    EXPECT_EQ(enable->Params[1].Dir, TRelayDir::In);

    const TRelayMethodInfo* binding = FindRelayMethod("ybBindingMobil");
    // A call with no parameters and no result (TRelayType::None) is still a valid table entry.
    EXPECT_TRUE(binding->Params.empty());
    EXPECT_EQ(binding->Result, TRelayType::None);
    EXPECT_EQ(FindRelayMethod("ybAccountLoad")->Params[3].Type, TRelayType::Boolean);
}

// Writes a compressed request for the relay library, lets fill add parameters, and returns the
// finished bytes; passing another interfaceName reaches the unknown-interface path.
QByteArray request(const char* method, const std::function<void(TBinMessage&)>& fill = {},
                   const char* interfaceName = RelayInterfaceName) {
    TBinMessage m;
    m.SetUseCompression(true);
    m.InitializeRequest(RelayLibraryName, interfaceName, method);
    // An empty std::function is skipped, so the request carries no parameters at all.
    if (fill) fill(m);
    return m.Finalize();
}

TEST(ybRelayIntf, DispatcherCallsTheMethodAndAnswersResultThenVarAndOut) {
    test::TEchoService service;
    service.Replies = {{"Result", true}, {"IsAdmin", true}, {"LastError", QStringLiteral("无")}};
    const QByteArray bytes = HandleRelayRequest(
        service, request("ybOperatorIsAdmin", [](TBinMessage& m) {
            m.Write("OperatorAccount", TROType::WideString, QStringLiteral("张三"));
        }));
    EXPECT_EQ(service.LastMethod, "ybOperatorIsAdmin");
    EXPECT_EQ(service.Received.value("OperatorAccount").toString(), QStringLiteral("张三"));

    TBinMessage answer;
    answer.LoadAnswer(bytes);
    // The answer is compressed because the request was.
    EXPECT_TRUE(answer.LoadedCompressed());
    // Exactly three parameters come back, with Result first, ahead of the method's own parameters.
    ASSERT_EQ(answer.Params().size(), 3u);
    EXPECT_EQ(answer.Params()[0].Name, "Result");
    EXPECT_EQ(answer.Params()[1].Name, "IsAdmin");
    EXPECT_EQ(answer.Params()[2].Name, "LastError");
    EXPECT_EQ(answer.Read("LastError", TROType::WideString).toString(), QStringLiteral("无"));
}

TEST(ybRelayIntf, DispatcherAnswersFailuresAsServerExceptions) {
    test::TEchoService service;
    // All cases share this throwing Action, but only the first reaches the service; the other two
    // fail at lookup, before the service runs.
    service.Action = [] { throw EConvertError(QStringLiteral("10061 号码无效")); };
    const struct {
        QByteArray request;
        const char* className;
        QString text;
    } cases[] = {
        {request("ybBindingMobil"), "EConvertError",
         QStringLiteral("服务器返回错误：10061 号码无效")},
        {request("ybbindingmobil"), "Exception",
         QStringLiteral("服务器返回错误：未知的方法：ybbindingmobil")},
        {request("ybBindingMobil", {}, "ybOther"), "Exception",
         QStringLiteral("服务器返回错误：未知的服务接口：ybRelay.ybOther")},
    };
    // The service's exception keeps its class name, while lookup failures are reported as the base
    // Exception; every message gets the same server-error prefix.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.className);
        TBinMessage answer;
        try {
            // HandleRelayRequest packs the error into normal answer bytes; only LoadAnswer throws.
            answer.LoadAnswer(HandleRelayRequest(service, c.request));
            ADD_FAILURE() << "no exception";
        } catch (const EROServerException& e) {
            EXPECT_EQ(e.Message(), c.text);
            EXPECT_EQ(e.ServerClassName(), c.className);
        }
    }
    // Input that is not a message gets no answer at all: the dispatcher throws EROMessageError
    // instead.
    EXPECT_THROW(HandleRelayRequest(service, QByteArray("junk")), EROMessageError);
}

}  // namespace
}  // namespace yb
