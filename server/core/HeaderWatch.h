#pragma once

// The watch that closes connections whose request headers come too slowly. RelayServer runs it
// beside its listener.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/types.h>

namespace yb {

// Closes connections that take longer than a limit for the headers of a request: a peer that
// drips them would hold a listener thread for ever. The listener gives no hook per
// connection, so the watch finds its connections among the process's sockets by the
// listening port and follows each (socket, client port) from when it is first seen; a
// request whose headers are in (Arrived) has no limit until it is answered (Answered: the
// next request of a kept-alive connection then has the keep-alive wait and the limit).
// A connection whose whole headers already wait in the socket is not slow but waiting for a
// thread, and is left. A cut connection runs no request: its answer could not be written,
// and a caller told nothing may send the request again.
class THeaderWatch {
public:
    using Clock = std::chrono::steady_clock;

    // What a test replaces to make an interleaving happen: the time, and a call made after
    // the sockets are listed and before the watch takes its lock again.
    struct TTestHooks {
        std::function<Clock::time_point()> Now;
        std::function<void()> AfterListing;
    };

    // Sweeps every 200 ms on a thread of its own.
    explicit THeaderWatch(std::chrono::seconds headerLimit);
    // Sweeps only when Sweep is called.
    THeaderWatch(std::chrono::seconds headerLimit, TTestHooks hooks);
    ~THeaderWatch();
    THeaderWatch(const THeaderWatch&) = delete;
    THeaderWatch& operator=(const THeaderWatch&) = delete;

    void Listen(int port);
    // The request's headers are in: no limit until it is answered. False when the watch
    // has cut the connection: the request must not run.
    [[nodiscard]] bool Arrived(int clientPort);
    // Closed on the next sweep (a refused request whose body was not read).
    void Drop(int clientPort);
    // The next request may come within `keepAlive`, and then has the header limit.
    void Answered(int clientPort, std::chrono::seconds keepAlive);
    // Closes the connections past their deadline.
    void Sweep();
    // Closes every connection that has no request in progress: a stopping listener would
    // otherwise wait for each kept-alive client to go quiet for the whole idle limit.
    void CloseIdle();

private:
    using TKey = std::pair<int, int>;  // socket, client port
    struct TDirClose {
        void operator()(DIR* dir) const noexcept;
    };
    struct TCutSocket {
        int Fd;
        ino_t Inode;
    };

    Clock::time_point Now() const;
    // The (socket, client port) of every connection accepted on `port`; none when the
    // process's descriptors can't be read.
    std::optional<std::vector<TKey>> ListConnections(int port);
    void SetDeadline(int clientPort, Clock::time_point deadline);
    void SetDeadlineLocked(int clientPort, Clock::time_point deadline);
    void Cut(int fd, int clientPort);
    // Whether the cut socket's descriptor still holds that socket.
    static bool SameSocket(const TCutSocket& socket);
    void Run();
    void Sweep(std::unique_lock<std::mutex>& lock);

    const std::chrono::seconds headerLimit_;
    const TTestHooks hooks_;
    std::mutex listMutex_;
    std::unique_ptr<DIR, TDirClose> fdFolder_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    int port_ = 0;
    std::map<TKey, Clock::time_point> open_;
    // Deadlines set for client ports that no sweep has found yet.
    std::map<int, Clock::time_point> early_;
    // The connections cut and not yet closed, by client port: their socket and its inode
    // (a socket cut and closed by its peer no longer tells its peer, so the listing can't
    // find it; its descriptor closes when the listener's thread is done with it).
    std::map<int, TCutSocket> cut_;
    std::thread thread_;
};

}  // namespace yb
