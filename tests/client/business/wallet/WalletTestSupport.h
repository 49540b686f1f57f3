#pragma once

// The wallet tests' fixture: the demo administrator with a reply number, both clocks on
// Wednesday 2024-05-15 10:00, May's opening amount 1000 and five entries booked at their
// own times.

#include "client/business/wallet/ybPersonMoneyUtils.h"
#include "platform/win/Clock.h"
#include "tests/client/business/BusinessTestSupport.h"

#include <QJsonObject>

namespace yb::test {

inline TDateTime WalletNow() {
    return EncodeDateTime(2024, 5, 15, 10, 0, 0);
}

class WalletServerTest : public AccountServerTest {
protected:
    WalletServerTest() : clock_([] { return WalletNow(); }) {
        SignInAdmin();
        OperatorSendIdApply(GetClientAppInfo().OperatorAccount());
    }

    void ServerClock(const QString& time) { server_.Control(u"clock"_qs, {{u"time"_qs, time}}); }
    void Book(const QString& time, const QString& type, double money, const QString& comment) {
        ServerClock(time);
        QString error;
        ASSERT_TRUE(AddPersonMoneyIO(type, money, comment, error)) << error.toStdString();
    }
    // The entries of the shared fixture, then the server's clock back on today.
    void BookFixture() {
        Book(u"2024-04-28 09:00:00"_qs, u"午餐"_qs, -20, {});
        Book(u"2024-05-02 09:00:00"_qs, u"工资"_qs, 5000, u"五月"_qs);
        Book(u"2024-05-10 12:00:00"_qs, u"午餐"_qs, -30, u"食堂"_qs);
        Book(u"2024-05-12 18:00:00"_qs, u"手机"_qs, -1800, u"诺基亚5500"_qs);
        Book(u"2024-05-14 08:00:00"_qs, u"红包"_qs, 0, {});
        ServerClock(u"2024-05-15 10:00:00"_qs);
        QString error;
        ASSERT_TRUE(SetPersonMoneyInit(1000, error)) << error.toStdString();
        server_.Control(u"clear-calls"_qs);
    }
    void Fail(const char* method, const QString& lastError) {
        server_.Control(u"fail"_qs, {{u"method"_qs, QString::fromLatin1(method)},
                                     {u"lastError"_qs, lastError}});
    }
    QString SpCode() {
        QString info, error;
        EXPECT_TRUE(GetOperatorSPCodeInfo(info, error));
        return info;
    }

    ScopedClockOverride clock_;
};

}  // namespace yb::test
