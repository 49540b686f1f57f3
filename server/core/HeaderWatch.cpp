#include "server/core/HeaderWatch.h"

#include <array>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

namespace yb {

namespace {

// The client port of a connection accepted on the listening port; 0 for anything else.
int ClientPort(int fd, int port) {
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) != 0 ||
        local.sin_family != AF_INET || ntohs(local.sin_port) != port)
        return 0;
    sockaddr_in peer{};
    length = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return 0;
    return ntohs(peer.sin_port);
}

// Whether the whole headers of a request already wait in the socket, unread.
bool HeadersWaiting(int fd) {
    constexpr std::string_view kEnd = "\r\n\r\n";
    std::array<char, 16 * 1024> buffer{};
    const ssize_t size = ::recv(fd, buffer.data(), buffer.size(), MSG_PEEK | MSG_DONTWAIT);
    return size > 0 && std::string_view(buffer.data(), static_cast<std::size_t>(size)).find(kEnd) !=
                           std::string_view::npos;
}

}  // namespace

void THeaderWatch::TDirClose::operator()(DIR* dir) const noexcept {
    closedir(dir);
}

THeaderWatch::THeaderWatch(std::chrono::seconds headerLimit)
    : headerLimit_(headerLimit), fdFolder_(opendir("/proc/self/fd")), thread_([this] { Run(); }) {}

THeaderWatch::THeaderWatch(std::chrono::seconds headerLimit, TTestHooks hooks)
    : headerLimit_(headerLimit), hooks_(std::move(hooks)), fdFolder_(opendir("/proc/self/fd")) {}

// The process's descriptor folder stays open, read again from its start each time: when the
// process has no descriptor left (slow peers holding them all), the watch must still find
// and cut them.
std::optional<std::vector<THeaderWatch::TKey>> THeaderWatch::ListConnections(int port) {
    std::lock_guard lock(listMutex_);
    if (!fdFolder_) fdFolder_.reset(opendir("/proc/self/fd"));
    if (!fdFolder_) return std::nullopt;
    rewinddir(fdFolder_.get());
    std::vector<TKey> found;
    while (const dirent* entry = readdir(fdFolder_.get())) {
        char* end = nullptr;
        const long number = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0') continue;
        const int fd = static_cast<int>(number);
        if (const int peer = ClientPort(fd, port); peer > 0) found.emplace_back(fd, peer);
    }
    return found;
}

THeaderWatch::~THeaderWatch() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void THeaderWatch::Listen(int port) {
    std::lock_guard lock(mutex_);
    port_ = port;
}

bool THeaderWatch::Arrived(int clientPort) {
    std::lock_guard lock(mutex_);
    if (const auto cut = cut_.find(clientPort); cut != cut_.end()) {
        const bool stillOpen = SameSocket(cut->second);
        cut_.erase(cut);
        // Else a new connection from the same port, after the cut one was closed.
        if (stillOpen) return false;
    }
    SetDeadlineLocked(clientPort, Clock::time_point::max());
    return true;
}

void THeaderWatch::Drop(int clientPort) {
    SetDeadline(clientPort, Clock::time_point::min());
    wake_.notify_all();
}

void THeaderWatch::Answered(int clientPort, std::chrono::seconds keepAlive) {
    SetDeadline(clientPort, Now() + keepAlive + headerLimit_);
}

void THeaderWatch::Sweep() {
    std::unique_lock lock(mutex_);
    if (port_ != 0) Sweep(lock);
}

void THeaderWatch::CloseIdle() {
    std::lock_guard lock(mutex_);
    if (port_ == 0) return;
    const auto found = ListConnections(port_);
    if (!found) return;  // asked again while the listener stops
    for (const auto& [fd, peer] : *found) {
        Clock::time_point deadline = Clock::time_point::min();
        if (const auto known = open_.find({fd, peer}); known != open_.end()) {
            deadline = known->second;
        } else if (const auto marked = early_.find(peer); marked != early_.end()) {
            deadline = marked->second;
        }
        if (deadline != Clock::time_point::max() && !HeadersWaiting(fd)) Cut(fd, peer);
    }
}

bool THeaderWatch::SameSocket(const TCutSocket& socket) {
    struct stat status {};
    return ::fstat(socket.Fd, &status) == 0 && status.st_ino == socket.Inode;
}

void THeaderWatch::Cut(int fd, int clientPort) {
    struct stat status {};
    if (::fstat(fd, &status) == 0) cut_[clientPort] = {fd, status.st_ino};
    ::shutdown(fd, SHUT_RDWR);
}

THeaderWatch::Clock::time_point THeaderWatch::Now() const {
    return hooks_.Now ? hooks_.Now() : Clock::now();
}

void THeaderWatch::SetDeadline(int clientPort, Clock::time_point deadline) {
    std::lock_guard lock(mutex_);
    SetDeadlineLocked(clientPort, deadline);
}

void THeaderWatch::SetDeadlineLocked(int clientPort, Clock::time_point deadline) {
    bool known = false;
    for (auto& [key, at] : open_) {
        if (key.second != clientPort) continue;
        at = deadline;
        known = true;
    }
    // Not swept yet: found by its port on the next sweep.
    if (!known) early_[clientPort] = deadline;
}

void THeaderWatch::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        wake_.wait_for(lock, std::chrono::milliseconds(200));
        if (!stopping_ && port_ != 0) Sweep(lock);
    }
}

// The process's sockets are listed without the lock (a few hundred system calls when many
// connections are open), so that a request arriving meanwhile does not wait for the scan.
// The marks stay in place meanwhile, where CloseIdle finds them. A mark made before the
// listing is for a socket that the listing finds unless it closed; a mark made during the
// listing may be for a socket that the listing missed, and waits for the next sweep.
void THeaderWatch::Sweep(std::unique_lock<std::mutex>& lock) {
    const int port = port_;
    std::set<int> markedBefore;
    for (const auto& [peer, deadline] : early_)
        markedBefore.insert(peer);
    lock.unlock();
    const std::optional<std::vector<TKey>> listed = ListConnections(port);
    if (hooks_.AfterListing) hooks_.AfterListing();
    lock.lock();
    // Nothing known is dropped when the sockets can't be listed.
    if (!listed) return;
    const std::vector<TKey>& found = *listed;
    const auto now = Now();
    std::map<TKey, Clock::time_point> still;
    std::vector<TKey> expired;
    std::set<int> foundPeers;
    for (const TKey& key : found) {
        foundPeers.insert(key.second);
        Clock::time_point deadline = now + headerLimit_;
        if (const auto known = open_.find(key); known != open_.end()) {
            deadline = known->second;
        } else if (const auto marked = early_.find(key.second); marked != early_.end()) {
            deadline = marked->second;
            early_.erase(marked);
        }
        if (deadline <= now && HeadersWaiting(key.first)) deadline = now + headerLimit_;
        if (deadline <= now) {
            expired.push_back(key);
        } else {
            still.emplace(key, deadline);
        }
    }
    open_ = std::move(still);
    for (const int peer : markedBefore) {
        if (!foundPeers.contains(peer)) early_.erase(peer);
    }
    // A cut connection whose socket is closed needs its mark no more.
    std::erase_if(cut_, [](const auto& entry) { return !SameSocket(entry.second); });
    // Still the same connection: the listener's thread sees the end and closes it.
    for (const auto& [fd, peer] : expired) {
        if (ClientPort(fd, port) == peer) Cut(fd, peer);
    }
}

}  // namespace yb
