#pragma once

// The process's relay client pointed at an EchoService behind a loopback HTTP server.

#include "EchoService.h"
#include "client/service/uSmsCom.h"
#include "tests/platform/remoting/LoopbackServer.h"

namespace yb::test {

struct TEchoRelay {
    TEchoService service;
    TLoopbackServer server{[this](const httplib::Request& req, httplib::Response& res) {
        SetBody(res, HandleRelayRequest(service, QByteArray::fromStdString(req.body)));
    }};

    TEchoRelay() { CreateROClient().GetService(QStringLiteral("127.0.0.1"), server.Port()); }
};

// A loopback port that nothing listens on.
inline int DeadPort() {
    TLoopbackServer closed([](const httplib::Request&, httplib::Response&) {});
    return closed.Port();
}

}  // namespace yb::test
