#pragma once

// The sign-in's relay calls without its dialog, for tests that need a signed-in operator.

#include "client/service/uSmsCom.h"
#include "platform/data/DBClient.h"

#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

namespace yb::test {

// Checks the mobile's password, takes the one account the server answers and makes that
// account's operator the session's, as the sign-in dialog does.
inline void SignInThroughRelay(const QString& mobile, const QString& password) {
    QVariant answer;
    ASSERT_TRUE(AccVerifyMobile(mobile, password, answer));
    TClientDataSet accounts;
    accounts.SetData(answer);
    ASSERT_EQ(accounts.RecordCount(), 1);
    accounts.First();
    const auto field = [&](const char16_t* name) { return accounts.FieldByName(name).AsString(); };
    ASSERT_TRUE(SetOperator(field(u"mAccount"), field(u"mPassword"), field(u"sAccount"),
                            field(u"sPassword")));
    TybClientAppInfo& info = GetClientAppInfo();
    info.FSmsAccount = field(u"mAccount");
    info.FSmsPassword = field(u"mPassword");
    info.SetOperatorAccount(field(u"sAccount"));
    info.FOperatorPassword = field(u"sPassword");
    info.FOperatorId.clear();
}

}  // namespace yb::test
