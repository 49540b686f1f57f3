/*
 * Signs the benchmark in as an operator. AccVerifyMobile checks the mobile and password and
 * returns account rows. The first row's four fields go to SetOperator, and the same values are
 * stored in the shared client app info. Either refusal throws std::runtime_error, so the caller
 * continues only after both steps succeed.
 */
#pragma once

// The client benchmarks' sign-in: an operator of the running server through the relay.

#include "client/service/uSmsCom.h"
#include "platform/data/DBClient.h"

#include <QString>
#include <QVariant>

#include <stdexcept>

namespace yb::bench {

inline void SignInOperator(const QString& mobile, const QString& password) {
    QVariant answer;
    if (!AccVerifyMobile(mobile, password, answer)) throw std::runtime_error("sign-in refused");
    TClientDataSet accounts;
    accounts.SetData(answer);
    accounts.First();
    const auto field = [&](const char16_t* name) { return accounts.FieldByName(name).AsString(); };
    if (!SetOperator(field(u"mAccount"), field(u"mPassword"), field(u"sAccount"),
                     field(u"sPassword")))
        throw std::runtime_error("operator refused");
    TybClientAppInfo& info = GetClientAppInfo();
    info.FSmsAccount = field(u"mAccount");
    info.FSmsPassword = field(u"mPassword");
    info.SetOperatorAccount(field(u"sAccount"));
    info.FOperatorPassword = field(u"sPassword");
}

}  // namespace yb::bench
