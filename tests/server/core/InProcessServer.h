#pragma once

// A server context on a fresh data folder, reached through the real relay proxy without a
// network, with the test controls of every family.

#include "client/service/uSmsCom.h"
#include "platform/data/DataPacket.h"
#include "server/core/RelayFamilies.h"
#include "server/core/RelayService.h"
#include "server/core/ServerContext.h"
#include "server/core/ServerSettings.h"
#include "server/core/TestControls.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

namespace yb::test {

// Carries the proxy's requests straight to the server's dispatcher.
class TInProcessChannel final : public ITransportChannel {
public:
    explicit TInProcessChannel(IybRService& service) : service_(service) {}
    QByteArray Dispatch(const QByteArray& request) override {
        return HandleRelayRequest(service_, request);
    }
    QString TargetUrl() const override { return url_; }
    void SetTargetUrl(const QString& url) override { url_ = url; }
    int ConnectTimeout() const override { return 1000; }
    void SetConnectTimeout(int) override {}
    int ReadTimeout() const override { return 1000; }
    void SetReadTimeout(int) override {}

private:
    IybRService& service_;
    QString url_;
};

class InProcessServer : public ::testing::Test {
protected:
    InProcessServer()
        : context(folder.path(), log),
          service(CreateRelayHandlers(context)),
          client(std::make_shared<TInProcessChannel>(service)),
          controls(context, 1000) {
        client.SetHost(QStringLiteral("127.0.0.1"));
        client.SetPort(81);
        RegisterFamilyTestControls(controls, context);
    }
    IybRService& relay() {
        relay_ = client.GetRelayService();
        return *relay_;
    }
    // The answer of a request that names only the method.
    TBinMessage Call(const char* method) {
        TBinMessage request;
        request.InitializeRequest(RelayLibraryName, RelayInterfaceName, method);
        TBinMessage answer;
        answer.Load(HandleRelayRequest(service, request.Finalize()));
        return answer;
    }
    QJsonObject Control(const QString& name, const QJsonObject& args = {}) {
        return controls.Run(name, args);
    }
    // The outbox messages, oldest first.
    QJsonArray Outbox() { return Control(QStringLiteral("outbox"))[u"messages"].toArray(); }

    // An account with its administrator (password = the account's) and one operator, with
    // `remain` messages; answers {accountId, adminId, operatorId}.
    struct TAccountIds {
        qint64 AccountId = 0;
        qint64 AdminId = 0;
        qint64 OperatorId = 0;
    };
    TAccountIds MakeAccount(const QString& account, const QString& password,
                            const QString& operatorMobile, const QString& operatorPassword,
                            qint64 remain = 100) {
        TAccountIds ids;
        ServerStore& store = context.Store();
        ids.AccountId =
            store.AddAccount({0, account, account + QStringLiteral("公司"), account}, password);
        ids.AdminId = store.AddOperator({0, ids.AccountId, QStringLiteral("管理员"), account, true},
                                        password);
        ids.OperatorId = store.AddOperator(
            {0, ids.AccountId, QStringLiteral("张三"), operatorMobile, false}, operatorPassword);
        Control(QStringLiteral("balance"),
                {{QStringLiteral("accountId"), ids.AccountId}, {QStringLiteral("remain"), remain}});
        return ids;
    }
    // ybSetOperator for an operator with its own password.
    void SignIn(const QString& account, const QString& accountPassword, const QString& oper,
                const QString& operPassword) {
        ASSERT_TRUE(relay().ybSetOperator(account, accountPassword, oper, operPassword));
    }
    double Remain() {
        QString account, name, lastPay;
        double buy = 0, send = 0, remain = 0;
        EXPECT_TRUE(relay().ybAccTotal(account, buy, name, send, remain, lastPay));
        return remain;
    }

    void ConfigureQueryDb() {
        context.Engine().CreateErpDatabase(QStringLiteral("demo"));
        SetSqlLogin(context.Store(), QStringLiteral("sa"), QStringLiteral("sa-pass"));
        QString error;
        ASSERT_TRUE(relay().ybAccountSave(QStringLiteral("127.0.0.1"), QStringLiteral("sa"),
                                          QStringLiteral("sa-pass"), false, {},
                                          QStringLiteral("demo"), error))
            << error.toStdString();
    }

    TempDir folder;
    TServerLog log;
    TServerContext context;
    TRelayService service;
    TcrROClient client;
    TTestControls controls;
    std::shared_ptr<IybRService> relay_;
};

// The rows of a packet answer.
inline TDataPacketTable Table(const QVariant& packet) {
    return DecodeDataPacket(packet.toByteArray());
}

// The names of a packet's columns in order.
inline QStringList FieldNames(const TDataPacketTable& table) {
    QStringList names;
    for (const TFieldDef& field : table.Fields)
        names.append(field.Name);
    return names;
}

// The column of a packet by name; -1 when absent.
inline int FieldIndex(const TDataPacketTable& table, QStringView name) {
    for (std::size_t i = 0; i < table.Fields.size(); ++i) {
        if (table.Fields[i].Name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    }
    return -1;
}

}  // namespace yb::test
