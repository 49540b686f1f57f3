/*
 * Tests the client's session info object and the relay wrappers it depends on. TCountingCalls
 * implements IybSessionCalls. It counts each operator-id and admin query and can abort them, so
 * the tests can check how TybClientAppInfo caches. The admin flag is kept per operator account,
 * and the operator id is kept once fetched. Both are asked for again after an abort, after an
 * empty id, or after ClearSmsSession. The last two tests point the process's relay client at a
 * loopback server that passes each request body to an echo service. They check that answers come
 * back, that refusals show a box and throw EAbort, and that the packet decoder refuses oversized
 * or out-of-range answers.
 */
#include "client/service/uSmsCom.h"

#include "EchoService.h"
#include "tests/platform/remoting/LoopbackServer.h"

#include "platform/data/DBClient.h"
#include "platform/data/DataPacket.h"
#include "platform/ui/MessageBox.h"
#include "support/ZlibBombs.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <functional>

namespace yb {
namespace {

// Session calls that count every query before deciding to abort, so a refused call still shows up
// in IdCalls or AdminCalls.
class TCountingCalls final : public IybSessionCalls {
public:
    int IdCalls = 0;
    int AdminCalls = 0;
    QStringList AdminAsked;
    // A function rather than a fixed string, so a test can make the id come back empty.
    std::function<QString()> Id = [] { return QStringLiteral("12"); };
    bool Admin = true;
    bool Refuse = false;  // the wrappers' silent abort

    QString GetOperatorId() override {
        ++IdCalls;
        // Abort throws EAbort, so the return below and the id function are skipped.
        if (Refuse) Abort();
        return Id();
    }
    bool OperatorIsAdmin(const QString& account) override {
        ++AdminCalls;
        if (Refuse) Abort();
        // Only accounts from calls that were not refused are recorded.
        AdminAsked << account;
        return Admin;
    }
};

// The calls object is shared between the test and the info object, so the test reads the counters
// that the info object's queries raise.
struct Session {
    std::shared_ptr<TCountingCalls> calls = std::make_shared<TCountingCalls>();
    TybClientAppInfo info{calls};
};

TEST(TybClientAppInfo, StartsEmpty) {
    const TybClientAppInfo info(std::make_shared<TCountingCalls>());
    EXPECT_FALSE(info.HasSmsAccount());
    EXPECT_FALSE(info.HasOperator());
    EXPECT_FALSE(info.FSmsAccountReady);
    EXPECT_EQ(info.FServerPort, 0);
    EXPECT_EQ(info.FRunMode, rmStandAlone);
    // GetClientAppInfo hands back one object on every call.
    EXPECT_EQ(&GetClientAppInfo(), &GetClientAppInfo());
}

TEST(TybClientAppInfo, IsAdminAsksOncePerOperatorChange) {
    Session s;
    EXPECT_FALSE(s.info.IsAdmin());  // no operator: the cached False, no call
    EXPECT_EQ(s.calls->AdminCalls, 0);

    s.info.SetOperatorAccount(QStringLiteral("op1"));
    EXPECT_TRUE(s.info.IsAdmin());
    EXPECT_TRUE(s.info.IsAdmin());
    // Two IsAdmin calls, one query: the first answer is cached.
    EXPECT_EQ(s.calls->AdminCalls, 1);

    s.info.SetOperatorAccount(QStringLiteral("op1"));  // the same value changes nothing
    EXPECT_TRUE(s.info.IsAdmin());
    EXPECT_EQ(s.calls->AdminCalls, 1);

    s.calls->Admin = false;
    // A different account drops the cached flag, so the next IsAdmin asks for op2 once and
    // AdminAsked holds one entry per distinct account.
    s.info.SetOperatorAccount(QStringLiteral("op2"));
    EXPECT_FALSE(s.info.IsAdmin());
    EXPECT_FALSE(s.info.IsAdmin());
    EXPECT_EQ(s.calls->AdminCalls, 2);
    EXPECT_EQ(s.calls->AdminAsked, (QStringList{"op1", "op2"}));
}

TEST(TybClientAppInfo, RefusedQueriesLeaveTheCacheToBeAskedAgain) {
    Session s;
    s.info.SetOperatorAccount(QStringLiteral("op"));
    s.calls->Refuse = true;
    EXPECT_THROW(s.info.IsAdmin(), EAbort);
    EXPECT_THROW(s.info.OperatorId(), EAbort);
    // A refused OperatorId stores nothing, so the next call asks again.
    EXPECT_TRUE(s.info.FOperatorId.isEmpty());

    s.calls->Refuse = false;
    EXPECT_TRUE(s.info.IsAdmin());
    EXPECT_EQ(s.info.OperatorId(), QStringLiteral("12"));
    // Each counter is 2: one refused call plus one answered call.
    EXPECT_EQ(s.calls->AdminCalls, 2);
    EXPECT_EQ(s.calls->IdCalls, 2);
}

TEST(TybClientAppInfo, CheckedReadersTestTheAccount) {
    Session s;
    // With no account set, every checked reader throws EAssertionFailed.
    EXPECT_THROW(s.info.SmsAccount(), EAssertionFailed);
    EXPECT_THROW(s.info.SmsPassword(), EAssertionFailed);
    EXPECT_THROW(s.info.OperatorAccount(), EAssertionFailed);
    s.info.FOperatorPassword = QStringLiteral("pw");
    EXPECT_THROW(s.info.OperatorPassword(), EAssertionFailed);  // password set, no account

    s.info.FSmsAccount = QStringLiteral("主账号");
    s.info.SetOperatorAccount(QStringLiteral("操作员"));
    s.info.FOperatorPassword.clear();
    EXPECT_EQ(s.info.SmsAccount(), QStringLiteral("主账号"));
    // Only the account is checked, so an empty password is returned as is once the account is set.
    EXPECT_EQ(s.info.SmsPassword(), QString());
    EXPECT_EQ(s.info.OperatorAccount(), QStringLiteral("操作员"));
    EXPECT_EQ(s.info.OperatorPassword(), QString());
}

TEST(TybClientAppInfo, OperatorIdFetchedOnceAndChecked) {
    Session s;
    EXPECT_EQ(s.info.OperatorId(), QStringLiteral("12"));
    EXPECT_EQ(s.info.OperatorId(), QStringLiteral("12"));
    EXPECT_EQ(s.calls->IdCalls, 1);

    Session empty;
    empty.calls->Id = [] { return QString(); };
    // An empty id fails the check and is not cached.
    EXPECT_THROW(empty.info.OperatorId(), EAssertionFailed);
    EXPECT_THROW(empty.info.OperatorId(), EAssertionFailed);
    EXPECT_EQ(empty.calls->IdCalls, 2);  // an empty id is asked again
}

TEST(TybClientAppInfo, ClearSmsSessionSignsOutAndForgetsTheAdminFlag) {
    Session s;
    s.info.FSmsAccount = QStringLiteral("acc");
    s.info.FSmsPassword = QStringLiteral("pw");
    s.info.FSmsAccountReady = true;
    s.info.FLoginMobile = QStringLiteral("13800000000");
    s.info.FOperatorPassword = QStringLiteral("opw");
    s.info.SetOperatorAccount(QStringLiteral("admin"));
    EXPECT_EQ(s.info.OperatorId(), QStringLiteral("12"));
    EXPECT_TRUE(s.info.IsAdmin());

    // Clears the accounts, passwords, operator id and cached admin flag, but keeps
    // FSmsAccountReady and FLoginMobile as they were.
    s.info.ClearSmsSession();
    EXPECT_FALSE(s.info.HasSmsAccount());
    EXPECT_FALSE(s.info.HasOperator());
    EXPECT_TRUE(s.info.FSmsPassword.isEmpty());
    EXPECT_TRUE(s.info.FOperatorPassword.isEmpty());
    EXPECT_TRUE(s.info.FOperatorId.isEmpty());
    EXPECT_TRUE(s.info.FSmsAccountReady);
    EXPECT_EQ(s.info.FLoginMobile, QStringLiteral("13800000000"));
    EXPECT_FALSE(s.info.IsAdmin());  // not the previous operator's answer
    EXPECT_EQ(s.calls->AdminCalls, 1);

    s.info.SetOperatorAccount(QStringLiteral("admin"));  // signing in again asks again
    EXPECT_TRUE(s.info.IsAdmin());
    EXPECT_EQ(s.calls->AdminCalls, 2);
}

// The real wrappers over the process's relay client.
TEST(SessionWrappers, AnswerOrShowTheRefusalAndAbort) {
    test::TEchoService service;
    test::TLoopbackServer server([&](const httplib::Request& req, httplib::Response& res) {
        test::SetBody(res, HandleRelayRequest(service, QByteArray::fromStdString(req.body)));
    });
    // Points the process's relay client at the loopback port. CreateROClient and GetROClient then
    // refer to the same client.
    CreateROClient().GetService(QStringLiteral("127.0.0.1"), server.Port());
    EXPECT_EQ(&CreateROClient(), GetROClient());

    // Each reply field goes back to the wrapper, and the integer 42 arrives as the text "42".
    service.Replies = {{"Result", true}, {"OperatorId", 42}, {"IsAdmin", true}};
    EXPECT_EQ(GetOperatorId(), QStringLiteral("42"));
    EXPECT_TRUE(OperatorIsAdmin(QStringLiteral("op")));
    // Received holds the parameters the wrapper sent under their names.
    EXPECT_EQ(service.Received.value("OperatorAccount").toString(), QStringLiteral("op"));

    TRecordedMessageBoxes boxes;
    service.Replies = {{"Result", false}, {"LastError", QStringLiteral("操作员不存在")}};
    EXPECT_THROW(GetOperatorId(), EAbort);
    EXPECT_THROW(OperatorIsAdmin(QStringLiteral("op")), EAbort);
    // Each refused call shows exactly one box, so two calls give two.
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().Caption, QStringLiteral("系统提示"));
    EXPECT_EQ(boxes.Last().Text, QStringLiteral("操作员不存在"));
    EXPECT_EQ(boxes.Last().Buttons, TMsgButtons::Ok);
}

// Answers a server may send that the client must refuse instead of filling its memory or
// converting what can't be a date.
TEST(SessionWrappers, HostilePacketAnswersAreRefusedByTheDecoder) {
    test::TEchoService service;
    test::TLoopbackServer server([&](const httplib::Request& req, httplib::Response& res) {
        test::SetBody(res, HandleRelayRequest(service, QByteArray::fromStdString(req.body)));
    });
    CreateROClient().GetService(QStringLiteral("127.0.0.1"), server.Port());
    // Answers OpenSql with the given packet and returns the exception's message, or an empty text
    // when the packet opens.
    const auto openError = [&](const QByteArray& packet) {
        service.Replies = {{"Result", packet}};
        TClientDataSet rows;
        try {
            OpenSql(QStringLiteral("select 1"), rows);
        } catch (const Exception& e) {
            return e.Message();
        }
        return QString();
    };
    // About 8 KB announcing 64 million cells.
    const QByteArray bomb = test::PacketBomb(256, 250'000, 8'003'000);
    // Keeps the bytes actually sent small, so the refusal must come from the size the packet
    // announces.
    ASSERT_LT(bomb.size(), 10'000);
    // The refusal names the byte offset where decoding stopped.
    EXPECT_TRUE(openError(bomb).contains(QRegularExpression(QStringLiteral("at byte \\d+"))))
        << openError(bomb).toStdString();

    // A valid packet: one datetime column, one row.
    TDataPacketWriter writer({{QStringLiteral("At"), ftDateTime}});
    writer.AddRow({QVariant::fromValue(EncodeDate(2024, 5, 1))});
    const QByteArray fine = writer.Finish();
    QByteArray huge = fine;
    const double farAway = 1e300;
    // Overwrites the packet's last 8 bytes, where this test expects the row's date value, with the
    // raw bytes of 1e300.
    huge.replace(huge.size() - 8, 8, QByteArray(reinterpret_cast<const char*>(&farAway), 8));
    EXPECT_TRUE(openError(huge).contains(u"无效的日期时间")) << openError(huge).toStdString();
    // The unedited packet opens cleanly, so the errors above come from the edits alone.
    EXPECT_EQ(openError(fine), QString());
}

}  // namespace
}  // namespace yb
