#include "server/core/HeaderWatch.h"

#include "platform/remoting/RawSocket.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace yb {
namespace {

using namespace std::chrono_literals;

using test::TSocket;

int LocalPort(int fd) {
    sockaddr_in at{};
    socklen_t length = sizeof at;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length);
    return ntohs(at.sin_port);
}

// A listening loopback socket and the connection accepted from it.
class TLoopbackListener {
public:
    TLoopbackListener() : listener_(test::listenLoopback(4, port_)) {}
    int Port() const { return port_; }

    // Connects a client and accepts it: answers the client's port.
    int Connect() {
        client_ = std::make_unique<TSocket>(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const sockaddr_in to = test::loopback(port_);
        EXPECT_EQ(::connect(client_->fd(), reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
        accepted_ = std::make_unique<TSocket>(::accept(listener_.fd(), nullptr, nullptr));
        return LocalPort(client_->fd());
    }

    // Whether the accepted side was shut down (reading it answers the end at once).
    bool Cut() const {
        char byte = 0;
        return ::recv(accepted_->fd(), &byte, 1, MSG_DONTWAIT) == 0;
    }

private:
    int port_ = 0;
    TSocket listener_;
    std::unique_ptr<TSocket> client_;
    std::unique_ptr<TSocket> accepted_;
};

// Connections that the watch finds before or while it lists the sockets, with the request's
// headers marked as arrived or not; the listing runs without the watch's lock, so a request
// can arrive on a connection that the listing missed.
TEST(HeaderWatch, ArrivedRequestsAreNeverCutAndSilentOnesAreCutAfterTheLimit) {
    enum class TWhen { BeforeListing, DuringListing };
    const struct {
        const char* name;
        TWhen connected;
        bool arrived;
    } cases[] = {
        {"connected before, silent", TWhen::BeforeListing, false},
        {"connected before, arrived", TWhen::BeforeListing, true},
        {"connected while listing, silent", TWhen::DuringListing, false},
        {"connected while listing, arrived while listing", TWhen::DuringListing, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLoopbackListener listener;
        THeaderWatch::Clock::time_point now = THeaderWatch::Clock::now();
        bool connectWhileListing = c.connected == TWhen::DuringListing;
        THeaderWatch* watchOfHook = nullptr;
        const auto connect = [&] {
            const int clientPort = listener.Connect();
            if (c.arrived) watchOfHook->Arrived(clientPort);
        };
        THeaderWatch watch(5s, {.Now = [&] { return now; },
                                .AfterListing =
                                    [&] {
                                        if (std::exchange(connectWhileListing, false)) connect();
                                    }});
        watchOfHook = &watch;
        watch.Listen(listener.Port());
        if (c.connected == TWhen::BeforeListing) connect();

        watch.Sweep();
        watch.Sweep();
        now += 4s;
        watch.Sweep();
        EXPECT_FALSE(listener.Cut());
        now += 2s;
        watch.Sweep();
        EXPECT_EQ(listener.Cut(), !c.arrived);
    }
}

// A stopping listener closes the connections that wait for a next request, or for their first,
// and leaves the ones whose request is being answered.
TEST(HeaderWatch, ClosingIdleConnectionsLeavesTheOnesWithARequestInProgress) {
    enum class TState { New, InProgress, Answered };
    const struct {
        const char* name;
        TState state;
        bool swept;
    } cases[] = {
        {"new, not swept yet", TState::New, false},
        {"new, swept", TState::New, true},
        {"request in progress, not swept yet", TState::InProgress, false},
        {"request in progress, swept", TState::InProgress, true},
        {"answered, kept alive", TState::Answered, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLoopbackListener listener;
        THeaderWatch watch(5s, {});
        watch.Listen(listener.Port());
        const int clientPort = listener.Connect();
        if (c.swept) watch.Sweep();
        if (c.state != TState::New) watch.Arrived(clientPort);
        if (c.state == TState::Answered) watch.Answered(clientPort, 2s);

        watch.CloseIdle();
        EXPECT_EQ(listener.Cut(), c.state != TState::InProgress);
    }
}

}  // namespace
}  // namespace yb
