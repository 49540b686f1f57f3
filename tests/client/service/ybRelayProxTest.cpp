/*
 * Drives the client relay proxy end to end. A TcrROClient sends real HTTP requests to a
 * TLoopbackServer, whose handler passes each body to HandleRelayRequest with a TEchoService, so
 * every proxy call is encoded, dispatched, answered and decoded. The RelayLoopback fixture builds
 * the service, the server and the client in member order, then aims the client at the server's
 * port. lastRequest re-parses the last body the server saw, to check what went over the wire. The
 * tests cover in, var and out handling, retargeting the shared proxy, and transport failures shown
 * as numbered texts.
 */
#include "client/service/ybRelayProx.h"

#include "EchoService.h"
#include "client/service/uSmsCom.h"
#include "tests/platform/remoting/LoopbackServer.h"
#include "tests/platform/remoting/RawSocket.h"

#include "platform/win/Variants.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>

namespace yb {
namespace {

// Nine bytes in all, with a zero byte inside; the explicit length keeps the bytes after the zero,
// which a plain C-string constructor would cut off.
const QByteArray kPacket("\x01\x00\xffpacket", 9);
// A leap day one second before midnight, so a wrong date or time part shows up in the comparison.
TDateTime leapEvening() {
    return EncodeDateTime(2024, 2, 29, 23, 59, 59);
}

// The echo service behind a loopback HTTP server, reached through a real relay client.
class RelayLoopback : public ::testing::Test {
protected:
    RelayLoopback()
        : server([this](const httplib::Request& req, httplib::Response& res) {
              const QByteArray body = QByteArray::fromStdString(req.body);
              test::SetBody(res, HandleRelayRequest(service, body));
          }) {
        client.GetService(QStringLiteral("127.0.0.1"), server.Port());
    }

    std::shared_ptr<IybRService> relay() { return client.GetRelayService(); }
    TBinMessage lastRequest() const {
        TBinMessage m;
        // Load parses the request side of the protocol, unlike LoadAnswer.
        m.Load(server.LastBody());
        return m;
    }

    test::TEchoService service;
    test::TLoopbackServer server;
    TcrROClient client;
};

TEST_F(RelayLoopback, EveryParameterTypeRoundTrips) {
    // The most negative int checks that sign and full width survive both ways.
    const int minInt = std::numeric_limits<int>::min();
    service.Replies = {
        {"Result", true}, {"RuleId", minInt}, {"LastError", QStringLiteral("短信测试")}};
    // ruleId is a var parameter: 5 goes out, and the reply's minInt replaces it on return.
    int ruleId = 5;
    QString lastError = QStringLiteral("旧");
    EXPECT_TRUE(relay()->YBAddCalendarRule(
        QStringLiteral("13800000000"), QStringLiteral("短信测试"), true, false, leapEvening(),
        minInt, EncodeDate(2024, 1, 1), EncodeDate(2024, 12, 31), EncodeTime(23, 59, 59, 999),
        QStringLiteral("1,3"), 7, ruleId, lastError));
    EXPECT_EQ(service.Received.value("Content").toString(), QStringLiteral("短信测试"));
    EXPECT_EQ(service.Received.value("IsSmsSend"), QVariant(true));
    EXPECT_EQ(service.Received.value("IsMulti"), QVariant(false));
    EXPECT_EQ(service.Received.value("sDateTime").value<TDateTime>(), leapEvening());
    // Whole seconds survive the conversion to QDateTime.
    EXPECT_EQ(ToQDateTime(service.Received.value("sDateTime").value<TDateTime>()).time(),
              QTime(23, 59, 59));
    // A time-only value keeps its milliseconds: 999 arrives unchanged.
    EXPECT_EQ(service.Received.value("mTime").value<TDateTime>(), EncodeTime(23, 59, 59, 999));
    EXPECT_EQ(service.Received.value("mTimeMode").toInt(), minInt);
    EXPECT_EQ(service.Received.value("RuleId").toInt(), 5);  // var: the caller's value is sent
    EXPECT_EQ(ruleId, minInt);                               // and the server's comes back
    EXPECT_EQ(lastError, QStringLiteral("短信测试"));

    // String (GBK) and Boolean, with out parameters answered.
    service.Replies = {{"Result", true}, {"LastError", QStringLiteral("已保存：中文")}};
    QString saveError;
    EXPECT_TRUE(relay()->ybAccountSave(QStringLiteral("数据库主机"), QStringLiteral("sa"),
                                       QStringLiteral("密码"), true, QStringLiteral("短信库"),
                                       QStringLiteral("查询库"), saveError));
    EXPECT_EQ(service.Received.value("Host").toString(), QStringLiteral("数据库主机"));
    EXPECT_EQ(service.Received.value("FWindowsSecurity"), QVariant(true));
    EXPECT_EQ(saveError, QStringLiteral("已保存：中文"));
    // Host goes on the wire as TROType::String, the GBK form, not as a wide string.
    EXPECT_EQ(lastRequest().Find("Host")->Type, TROType::String);

    // Double and the three Variant states, both ways.
    service.Replies = {{"Result", true}, {"IOData", VarNull()}};
    // ioData is var: the packet bytes go out, and the null in the reply comes back in its place.
    QVariant ioData = kPacket;
    QString ioError;
    EXPECT_TRUE(relay()->YBQueryPersonMoneyIOs(QString(), leapEvening(), leapEvening(), 0.1, -0.1,
                                               ioData, ioError));
    // 0.1 is compared exactly, so the double must travel bit for bit.
    EXPECT_EQ(service.Received.value("MaxMoney").toDouble(), 0.1);
    EXPECT_EQ(service.Received.value("IOData").toByteArray(), kPacket);
    EXPECT_TRUE(VarIsNull(ioData));

    service.Replies = {{"Result", false},
                       {"ContactorData", VarNull()},
                       {"GroupData", kPacket},
                       {"LinkData", QVariant()}};
    // contacts is empty, groups is null and links holds bytes; each one goes out in its state and
    // comes back as the reply's different state.
    QVariant contacts, groups = VarNull(), links = kPacket;
    QString downloadError;
    // A false Result still carries the var values back.
    EXPECT_FALSE(relay()->YBDownloadContactors(contacts, groups, links, true, downloadError));
    EXPECT_TRUE(VarIsEmpty(service.Received.value("ContactorData")));
    EXPECT_TRUE(VarIsNull(service.Received.value("GroupData")));
    EXPECT_EQ(service.Received.value("LinkData").toByteArray(), kPacket);
    EXPECT_TRUE(VarIsNull(contacts));
    EXPECT_EQ(groups.toByteArray(), kPacket);
    EXPECT_TRUE(VarIsEmpty(links));

    // Results of the other types.
    service.Replies = {{"Result", 2.5}, {"Money", 0.1}};
    double money = 0;
    QString initError;
    // The 2.5 result is ignored here; only the out Money value is checked.
    relay()->YBGetPersonMoneyInit(leapEvening(), money, initError);
    EXPECT_EQ(money, 0.1);
    service.Replies = {{"Result", kPacket}};
    EXPECT_EQ(relay()->ybOpenSql(QStringLiteral("select 1")).toByteArray(), kPacket);
    service.Replies = {{"Result", QStringLiteral("甲乙")}};
    EXPECT_EQ(relay()->tiWhoami(), QStringLiteral("甲乙"));
    // Both calls return strings, so one reply serves both.
    EXPECT_EQ(relay()->ybOperatorInfo(), QStringLiteral("甲乙"));
}

TEST_F(RelayLoopback, RequestGoesToBinCompressedWithTheExactMethodName) {
    QString lastError;
    relay()->ybUserGroupSetGroupNameSend(12, true, lastError);
    EXPECT_EQ(server.LastPath(), "/bin");
    // The body's first six bytes must equal this exact sequence.
    EXPECT_EQ(server.LastBody().left(6), QByteArray::fromHex("59 42 52 4d 01 01"));
    EXPECT_EQ(lastRequest().Method(), "ybUserGroupSetGroupNameSend");
    EXPECT_EQ(lastRequest().Library(), "ybRelay");
    EXPECT_EQ(lastRequest().InterfaceName(), "ybRService");

    int id = 0;
    relay()->YBAddSign(QStringLiteral("签名"), id, lastError);
    EXPECT_EQ(lastRequest().Method(), "YBAddSign");
    std::vector<QByteArray> names;
    const TBinMessage sent = lastRequest();
    for (const TROParam& p : sent.Params())
        names.push_back(p.Name);
    // Parameters go in declared order; LastError is sent here, unlike for ybAddOperator below.
    EXPECT_EQ(names, (std::vector<QByteArray>{"Sign", "Id", "LastError"}));
}

TEST_F(RelayLoopback, OutParametersAreEmptiedAndNotSent) {
    // The answer leaves out Info and LastError.
    service.Replies = {{"Result", true}};  // the answer leaves out Info and LastError
    QVariant info = kPacket;
    EXPECT_TRUE(
        relay()->ybAccVerifyMobile(QStringLiteral("13800000000"), QStringLiteral("pw"), info));
    // An out parameter the answer leaves out is set to empty, not left at the caller's bytes.
    EXPECT_TRUE(VarIsEmpty(info));
    EXPECT_EQ(lastRequest().Find("Info"), nullptr);

    QString lastError = QStringLiteral("旧的错误");
    relay()->ybAddOperator(QStringLiteral("op"), QStringLiteral("pw"), QString(), lastError);
    // The old text is cleared, and nothing was sent for it.
    EXPECT_TRUE(lastError.isEmpty());
    EXPECT_EQ(lastRequest().Find("LastError"), nullptr);
}

TEST_F(RelayLoopback, CallWithoutParametersOrResultStillMakesTheRoundTrip) {
    // The request count proves that a call with no parameters and no result still goes to the
    // server.
    const int before = server.Requests();
    relay()->ybBindingMobil();
    EXPECT_EQ(server.Requests(), before + 1);
    EXPECT_EQ(service.LastMethod, "ybBindingMobil");
    EXPECT_TRUE(lastRequest().Params().empty());
}

TEST_F(RelayLoopback, ServerExceptionReachesTheCallerUntranslated) {
    // The number inside the message must pass through untouched; only the server-error prefix is
    // added.
    service.Action = [] { throw Exception(QStringLiteral("号码13910061404无效")); };
    try {
        relay()->ybBindingMobil();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("服务器返回错误：号码13910061404无效"));
        EXPECT_STREQ(e.ClassName(), "Exception");
    }
}

TEST_F(RelayLoopback, ChangingHostOrPortRetargetsTheSameProxy) {
    test::TEchoService other;
    // A second server backed by its own service, so each service's call count shows where a call
    // went.
    test::TLoopbackServer second([&](const httplib::Request& req, httplib::Response& res) {
        test::SetBody(res, HandleRelayRequest(other, QByteArray::fromStdString(req.body)));
    });
    const auto first = relay();
    first->ybBindingMobil();
    // The host spelling changes but names the same machine; the port change is what moves the
    // traffic.
    client.SetHost(QStringLiteral("LocalHost"));
    client.SetPort(second.Port());
    const auto again = relay();
    // The proxy object stays the same, yet its next call goes to the second server: each service
    // counts one call.
    EXPECT_EQ(again, first);
    again->ybBindingMobil();
    EXPECT_EQ(service.Calls, 1);
    EXPECT_EQ(other.Calls, 1);
}

// Expects the call to throw a base Exception whose text matches exactly.
void expectCallFails(TcrROClient& client, const QString& text) {
    try {
        client.GetRelayService()->ybBindingMobil();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), text);
        EXPECT_STREQ(e.ClassName(), "Exception");
    }
}

TEST(RelayTransportErrors, ShownWithTheirNumberedTexts) {
    TcrROClient client;
    // Nothing listens on this port, so the connection is refused, and the port number appears in
    // the text through arg.
    const int port = test::unusedLoopbackPort();
    client.GetService(QStringLiteral("127.0.0.1"), port);
    expectCallFails(
        client, QStringLiteral("错误1061，连接被拒绝，请检查远程服务器127.0.0.1端口%1是否正常运行")
                    .arg(port));

    // The .invalid domain never resolves, which gives the host-not-found text.
    client.GetService(QStringLiteral("nohost.invalid"), 81);
    expectCallFails(
        client,
        QStringLiteral("错误1101，主机“nohost."
                       "invalid”没找到，请检查网络连接是否正常、远程服务器nohost.invalid是否开启"));

    // An HTTP 404 becomes error 2902.
    test::TLoopbackServer notFound(
        [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    client.GetService(QStringLiteral("127.0.0.1"), notFound.Port());
    expectCallFails(client, QStringLiteral("错误2902，文件不存在"));
}

TEST(RelayTransportErrors, ReadTimeOutShowsItsSecondsAndTheNetworkHint) {
    test::TLoopbackServer slow([](const httplib::Request&, httplib::Response& res) {
        // The handler sleeps 1800 ms against a 1000 ms read timeout, so the read times out, and
        // the text shows 1000 ms as 1 second.
        std::this_thread::sleep_for(std::chrono::milliseconds(1800));
        res.status = 200;
    });
    TcrROClient client;
    client.Channel()->SetReadTimeout(1000);
    client.GetService(QStringLiteral("127.0.0.1"), slow.Port());
    expectCallFails(
        client,
        QStringLiteral(
            "错误2901，接收数据超时(1秒)，请检查网络连接是否正常、远程服务器127.0.0.1是否开启"));
}

}  // namespace
}  // namespace yb
