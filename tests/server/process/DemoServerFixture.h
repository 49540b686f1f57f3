#pragma once

// The real server with its demo data and test controls, started for each test and called
// through the real relay client over loopback HTTP.

#include "client/service/uSmsCom.h"
#include "platform/data/DataPacket.h"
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

    ServerProcess server;
    TcrROClient client;
    std::shared_ptr<IybRService> relay_;
};

}  // namespace yb::test
