#pragma once

// The relay's HTTP listener on the loopback: its request limits, the token it checks, and the
// server that runs each relay call and test control under the context's lock (but for the methods
// marked to run beside other calls). main starts it; the process tests and the relay fuzzer use it
// and its limits.

#include <QByteArray>

#include <chrono>
#include <memory>

namespace yb {

class IybRService;
class TServerContext;
class TTestControls;

// Requests larger than this are refused (HTTP 413) before they are read; a compressed one
// whose plain body would be larger is answered with a message error.
inline constexpr long long MaxRelayRequestSize = 64LL * 1024 * 1024;
// A connection that sends nothing for this long is closed: a new one before its first
// request as well as a kept-alive one between requests. A client connects when it has a
// request to send, so a silent connection only holds a listener thread.
inline constexpr std::chrono::seconds IdleConnectionLimit{2};
// A connection whose request headers are not complete this long after the connection was
// first seen, or after the idle limit past its previous answer, is closed: a peer that
// starts a request in time but drips it.
inline constexpr std::chrono::seconds HeaderTimeLimit{5};

// The HTTP listener on 127.0.0.1: "POST /bin" carries one relay call; with test controls,
// "POST /test/<command>" runs a control (a JSON object in and out; 400 with {"error": text}
// when it fails; 403 when the server runs without them). Everything else answers 404.
// Every request must carry the server's token (header X-Yb-Token): without it the answer is
// 403 without a body, before anything of the request is read.
// A request that is no relay message gets an exception answer (class EROMessageError).
class TRelayServer {
public:
    // `controls` may be null (no test controls).
    TRelayServer(TServerContext& context, IybRService& service, TTestControls* controls);
    ~TRelayServer();
    TRelayServer(const TRelayServer&) = delete;
    TRelayServer& operator=(const TRelayServer&) = delete;

    // Binds 127.0.0.1:`port` (0 picks a free port) and answers the bound port; raises
    // EServerError when the port can't be had.
    int Bind(int port);
    // The token that requests must carry (see RelayToken.h).
    void SetToken(const QByteArray& token);
    // Answers requests until Stop.
    void Serve();
    // From any thread: stops listening and ends the waits of delayed calls.
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace yb
