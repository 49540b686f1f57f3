#pragma once

// A server context on a fresh data folder reached through the real relay proxy and wire
// format, with its test controls and a signed-in operator, for the tests of the schedule
// rules, the wallet and the surveys.

#include "client/service/uSmsCom.h"
#include "platform/data/DataPacket.h"
#include "platform/win/Clock.h"
#include "server/core/RelayFamilies.h"
#include "server/core/RelayService.h"
#include "server/core/ServerContext.h"
#include "server/core/TestControls.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonObject>

namespace yb::test {

// Carries the proxy's requests straight to the server's dispatcher.
class TDirectChannel final : public ITransportChannel {
public:
    explicit TDirectChannel(IybRService& service) : service_(service) {}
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

// A packet's column by name, with its rows.
struct TPacketView {
    TDataPacketTable Table;

    explicit TPacketView(const QVariant& packet) : Table(DecodeDataPacket(packet.toByteArray())) {}
    qsizetype Rows() const { return Table.RowCount; }
    int Column(const QString& name) const {
        for (std::size_t i = 0; i < Table.Fields.size(); ++i)
            if (Table.Fields[i].Name == name) return static_cast<int>(i);
        ADD_FAILURE() << "no column " << name.toStdString();
        return -1;
    }
    TFieldType Type(const QString& name) const {
        const int c = Column(name);
        return c < 0 ? ftUnknown : Table.Fields[static_cast<std::size_t>(c)].DataType;
    }
    QVariant Cell(qsizetype row, const QString& name) const {
        const int c = Column(name);
        return c < 0 ? QVariant() : Table.Cell(row, c);
    }
    QStringList Names() const {
        QStringList names;
        for (const TFieldDef& field : Table.Fields)
            names << field.Name;
        return names;
    }
};

class RulesServer : public ::testing::Test {
protected:
    static constexpr qint64 AccountId = 7;
    static constexpr qint64 OperatorId = 21;

    RulesServer()
        : context(folder.path(), log),
          service(CreateRelayHandlers(context)),
          controls(context, 1000),
          client(std::make_shared<TDirectChannel>(service)) {
        RegisterFamilyTestControls(controls, context);
        client.SetHost(QStringLiteral("127.0.0.1"));
        client.SetPort(81);
        relay_ = client.GetRelayService();
        SignIn(AccountId, OperatorId);
    }
    IybRService& relay() { return *relay_; }
    void SignIn(qint64 account, qint64 oper) { context.Session() = {account, oper}; }
    QJsonObject Control(const QString& name, const QJsonObject& args) {
        return controls.Run(name, args);
    }

    TempDir folder;
    TServerLog log;
    TServerContext context;
    TRelayService service;
    TTestControls controls;
    TcrROClient client;
    std::shared_ptr<IybRService> relay_;
};

}  // namespace yb::test
