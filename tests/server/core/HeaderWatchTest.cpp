#include "server/core/HeaderWatch.h"

#include "platform/remoting/RawSocket.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <memory>
#include <string_view>
#include <utility>

namespace yb {
namespace {

using namespace std::chrono_literals;

using test::TSocket;

// Takes every descriptor the process may still open (its soft limit lowered to a few above
// the highest in use), as slow peers holding them all would; gives them back when it goes.
class TDescriptorsTaken {
public:
    TDescriptorsTaken() {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        int highest = 0;
        for (const QString& name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files))
            highest = std::max(highest, name.toInt());
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(highest) + 8;
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0;
             fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC))
            taken_.push_back(fd);
    }
    ~TDescriptorsTaken() {
        for (const int fd : taken_)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &saved_);
    }
    TDescriptorsTaken(const TDescriptorsTaken&) = delete;
    TDescriptorsTaken& operator=(const TDescriptorsTaken&) = delete;

private:
    rlimit saved_{};
    std::vector<int> taken_;
};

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

    // Sends bytes from the client, unread by the accepted side.
    void Send(std::string_view bytes) const {
        ASSERT_EQ(::send(client_->fd(), bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }

    void CloseClient() { client_.reset(); }
    void CloseAccepted() { accepted_.reset(); }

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
            if (c.arrived) {
                EXPECT_TRUE(watchOfHook->Arrived(clientPort));
            }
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
// and leaves the ones whose request is being answered, also while a sweep lists the sockets.
TEST(HeaderWatch, ClosingIdleConnectionsLeavesTheOnesWithARequestInProgress) {
    enum class TState { New, InProgress, Answered };
    enum class TStop { AfterSweep, WhileListing };
    const struct {
        const char* name;
        TState state;
        bool swept;
        TStop stop;
    } cases[] = {
        {"new, not swept yet", TState::New, false, TStop::AfterSweep},
        {"new, swept", TState::New, true, TStop::AfterSweep},
        {"request in progress, not swept yet", TState::InProgress, false, TStop::AfterSweep},
        {"request in progress, swept", TState::InProgress, true, TStop::AfterSweep},
        {"answered, kept alive", TState::Answered, true, TStop::AfterSweep},
        {"new, stopped while listing", TState::New, false, TStop::WhileListing},
        {"request in progress, stopped while listing", TState::InProgress, false,
         TStop::WhileListing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLoopbackListener listener;
        THeaderWatch* watchOfHook = nullptr;
        bool stopWhileListing = false;
        THeaderWatch watch(5s, {.Now = {}, .AfterListing = [&] {
                                    if (std::exchange(stopWhileListing, false))
                                        watchOfHook->CloseIdle();
                                }});
        watchOfHook = &watch;
        watch.Listen(listener.Port());
        const int clientPort = listener.Connect();
        if (c.swept) watch.Sweep();
        if (c.state != TState::New) {
            EXPECT_TRUE(watch.Arrived(clientPort));
        }
        if (c.state == TState::Answered) watch.Answered(clientPort, 2s);

        if (c.stop == TStop::WhileListing) {
            stopWhileListing = true;
            watch.Sweep();
        } else {
            watch.CloseIdle();
        }
        EXPECT_EQ(listener.Cut(), c.state != TState::InProgress);
    }
}

// A request whose whole headers wait unread is waiting for a listener thread, not dripping:
// neither the limit nor a stop cuts it. A connection that was cut runs no request that
// still comes out of it.
TEST(HeaderWatch, WaitingHeadersAreLeftAndACutConnectionRunsNoRequest) {
    const struct {
        const char* name;
        std::string_view sent;
        bool stopping;
        bool cut;
    } cases[] = {
        {"past the limit, whole headers waiting", "POST /bin HTTP/1.1\r\nHost: a\r\n\r\n", false,
         false},
        {"past the limit, headers half sent", "POST /bin HTTP/1.1\r\nHost: a\r\n", false, true},
        {"stopping, whole headers waiting", "POST /bin HTTP/1.1\r\nHost: a\r\n\r\n", true, false},
        {"stopping, headers half sent", "POST /bin HTTP/1.1\r\n", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TLoopbackListener listener;
        THeaderWatch::Clock::time_point now = THeaderWatch::Clock::now();
        THeaderWatch watch(5s, {.Now = [&] { return now; }, .AfterListing = {}});
        watch.Listen(listener.Port());
        const int clientPort = listener.Connect();
        listener.Send(c.sent);
        watch.Sweep();
        if (c.stopping) {
            watch.CloseIdle();
        } else {
            now += 6s;
            watch.Sweep();
        }
        // The listener's thread reads what was sent, cut or not, and then asks.
        EXPECT_EQ(watch.Arrived(clientPort), !c.cut);
    }
}

// The mark of a cut connection lasts while its socket is open, also once its peer closed
// (the socket then no longer tells its peer, and no listing finds it), and ends with it.
TEST(HeaderWatch, ACutMarkLastsAsLongAsItsSocket) {
    for (const bool socketClosed : {false, true}) {
        SCOPED_TRACE(socketClosed ? "socket closed" : "peer closed");
        TLoopbackListener listener;
        THeaderWatch::Clock::time_point now = THeaderWatch::Clock::now();
        THeaderWatch watch(5s, {.Now = [&] { return now; }, .AfterListing = {}});
        watch.Listen(listener.Port());
        const int clientPort = listener.Connect();
        watch.Sweep();
        now += 6s;
        watch.Sweep();
        ASSERT_TRUE(listener.Cut());
        listener.CloseClient();
        if (socketClosed) listener.CloseAccepted();
        watch.Sweep();
        // A new connection from the same port, once the cut one is closed, runs its request.
        EXPECT_EQ(watch.Arrived(clientPort), socketClosed);
    }
}

// With no descriptor left to the process, the watch still finds and cuts a silent connection:
// the peers holding them all would else keep every caller out.
TEST(HeaderWatch, SilentConnectionsAreCutWhenNoDescriptorIsLeft) {
    TLoopbackListener listener;
    THeaderWatch::Clock::time_point now = THeaderWatch::Clock::now();
    THeaderWatch watch(5s, {.Now = [&] { return now; }, .AfterListing = {}});
    watch.Listen(listener.Port());
    listener.Connect();
    watch.Sweep();
    {
        const TDescriptorsTaken taken;
        ASSERT_LT(::open("/dev/null", O_RDONLY | O_CLOEXEC), 0) << "descriptors still free";
        now += 6s;
        watch.Sweep();
    }
    EXPECT_TRUE(listener.Cut());
}

}  // namespace
}  // namespace yb
