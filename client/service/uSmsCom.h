#pragma once

// Service access of the plug-in: the session object, the process's relay client and the
// relay wrappers.

#include "client/service/ybRelayIntf.h"
#include "lib/mivra/mvROClient.h"
#include "platform/win/SysUtils.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace yb {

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

// ---- Wrappers used by the session object ----

// "ybGetOperatorId": the current operator's id as decimal text. A refusal shows the
// server's text in a "系统提示" box and aborts silently.
QString GetOperatorId();
// "ybOperatorIsAdmin": whether the operator is the administrator; refusal as above.
bool OperatorIsAdmin(const QString& operatorAccount);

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
