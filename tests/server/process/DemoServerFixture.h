#pragma once

// The real server with its demo data and test controls, started for each test and called
// through the real relay client over loopback HTTP.

#include "client/service/uSmsCom.h"
#include "platform/data/DataPacket.h"
#include "platform/remoting/HttpChannel.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>

namespace yb::test {

// The message of the exception the call raises; empty when none.
template <typename Call>
QString ErrorOf(Call&& call) {
    try {
        call();
    } catch (const Exception& e) {
        return e.Message();
    }
    return {};
}

inline TDataPacketTable Table(const QVariant& packet) {
    return DecodeDataPacket(packet.toByteArray());
}

class DemoServerTest : public ::testing::Test {
protected:
    static ServerProcessOptions DemoOptions() {
        ServerProcessOptions options;
        options.Demo = true;
        return options;
    }
    DemoServerTest() : server(DemoOptions()) {
        client.GetService(server.Host(), server.Port());
        relay_ = client.GetRelayService();
    }
    IybRService& relay() { return *relay_; }

    // The error `call` raises on a relay client that waits 300 ms for an answer while the
    // server holds its next answer of `method` for 1.5 s.
    template <typename Call>
    QString ErrorPastReadTimeout(const QString& method, Call&& call) {
        const auto channel = std::make_shared<THttpChannel>();
        channel->SetReadTimeout(300);
        TcrROClient impatient(channel);
        impatient.GetService(server.Host(), server.Port());
        server.Control(QStringLiteral("delay"), {{QStringLiteral("method"), method},
                                                 {QStringLiteral("milliseconds"), 1500}});
        return ErrorOf([&] { call(*impatient.GetRelayService()); });
    }

    ServerProcess server;
    TcrROClient client;
    std::shared_ptr<IybRService> relay_;
};

}  // namespace yb::test
