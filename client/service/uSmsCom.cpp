#include "client/service/uSmsCom.h"

#include "client/service/ybRelayProx.h"
#include "platform/ui/MessageBox.h"

namespace yb {

namespace {

std::unique_ptr<TcrROClient>& globalClient() {
    static std::unique_ptr<TcrROClient> client;
    return client;
}

const QString& checked(const QString& value, const QString& tested) {
    if (tested.isEmpty()) throw EAssertionFailed(QStringLiteral("Assertion failed (uSmsCom)"));
    return value;
}

// A logical refusal: the server's text in a box, then the silent abort.
[[noreturn]] void showAndAbort(const QString& text) {
    ShowMessageBox({QStringLiteral("系统提示"), text, TMsgIcon::Information, TMsgButtons::Ok});
    Abort();
}

}  // namespace

// ---- Relay client ----

TmvROClient::TProxyClass TcrROClient::ProxyClass() const {
    return &TybRServiceProxy::Create;
}

std::shared_ptr<IybRService> TcrROClient::GetRelayService() {
    auto service = std::dynamic_pointer_cast<IybRService>(GetService());
    if (!service) throw Exception(QStringLiteral("Interface not supported"));
    return service;
}

TcrROClient* GetROClient() {
    return globalClient().get();
}

TcrROClient& CreateROClient() {
    auto& client = globalClient();
    if (!client) client = std::make_unique<TcrROClient>();
    return *client;
}

std::shared_ptr<IybRService> GetRelayService() {
    TcrROClient* client = GetROClient();
    if (!client) throw Exception(QStringLiteral("中继客户端尚未创建"));
    return client->GetRelayService();
}

// ---- Wrappers ----

QString GetOperatorId() {
    int operatorId = 0;
    QString lastError;
    if (!GetRelayService()->ybGetOperatorId(operatorId, lastError)) showAndAbort(lastError);
    return QString::number(operatorId);
}

bool OperatorIsAdmin(const QString& operatorAccount) {
    bool isAdmin = false;
    QString lastError;
    if (!GetRelayService()->ybOperatorIsAdmin(operatorAccount, isAdmin, lastError))
        showAndAbort(lastError);
    return isAdmin;
}

QString TybRelaySessionCalls::GetOperatorId() {
    return yb::GetOperatorId();
}
bool TybRelaySessionCalls::OperatorIsAdmin(const QString& operatorAccount) {
    return yb::OperatorIsAdmin(operatorAccount);
}

// ---- Session object ----

TybClientAppInfo::TybClientAppInfo(std::shared_ptr<IybSessionCalls> calls)
    : calls_(std::move(calls)) {}

QString TybClientAppInfo::SmsAccount() const {
    return checked(FSmsAccount, FSmsAccount);
}
QString TybClientAppInfo::SmsPassword() const {
    return checked(FSmsPassword, FSmsAccount);
}
QString TybClientAppInfo::OperatorAccount() const {
    return checked(FOperatorAccount, FOperatorAccount);
}
QString TybClientAppInfo::OperatorPassword() const {
    return checked(FOperatorPassword, FOperatorAccount);
}

QString TybClientAppInfo::OperatorId() {
    if (FOperatorId.isEmpty()) FOperatorId = calls_->GetOperatorId();
    return checked(FOperatorId, FOperatorId);
}

bool TybClientAppInfo::IsAdmin() {
    if (FAdminFlagStale && HasOperator()) {
        FAdminFlag = calls_->OperatorIsAdmin(FOperatorAccount);
        FAdminFlagStale = false;
    }
    return FAdminFlag;
}

void TybClientAppInfo::SetOperatorAccount(const QString& account) {
    if (account == FOperatorAccount) return;
    FOperatorAccount = account;
    FAdminFlagStale = true;
}

void TybClientAppInfo::ClearSmsSession() {
    FSmsAccount.clear();
    FSmsPassword.clear();
    FOperatorId.clear();
    FOperatorPassword.clear();
    SetOperatorAccount(QString());
    FAdminFlag = false;
}

TybClientAppInfo& GetClientAppInfo() {
    static TybClientAppInfo info;
    return info;
}

}  // namespace yb
