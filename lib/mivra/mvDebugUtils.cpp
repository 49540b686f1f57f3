/*
 * Client side of the debug viewer link, plus a memory and time trace. Every Debug* method formats
 * a value, adds the current date and time, and passes the text to SendToViewer. SendToViewer opens
 * a fresh socket for each text, checks that the peer is the same user, sends UTF-8 with a zero
 * byte, and waits for a one-byte answer. The trace methods share one mutex-guarded TraceState
 * holding malloc byte counts and steady-clock milliseconds.
 */
#include "lib/mivra/mvDebugUtils.h"

#include "lib/mivra/mvClasses.h"
#include "platform/win/Clock.h"
#include "platform/win/ModulePath.h"
#include "platform/win/ProcessLauncher.h"
#include "platform/win/Variants.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QObject>

#include <malloc.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace yb {

namespace {

// The state of the memory and time trace.
struct TraceState {
    std::mutex lock;
    std::int64_t startMemory = 0;
    std::int64_t lastMemory = 0;
    std::int64_t startTick = 0;
    std::int64_t lastTick = 0;
};

TraceState& trace() {
    static TraceState state;
    return state;
}

std::int64_t allocatedBytes() {
    // Bytes currently handed out by malloc, as glibc's mallinfo2 reports them.
    return static_cast<std::int64_t>(::mallinfo2().uordblks);
}

std::int64_t tickCount() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class Socket {
public:
    // The descriptor may be -1 when socket creation fails; connectViewer checks for that before
    // using it.
    Socket() : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// Connects to the viewer when one of this user listens.
bool connectViewer(const Socket& socket) {
    const QByteArray path = QFile::encodeName(DebugViewerSocketPath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for the terminator, which the zeroed address supplies.
    if (socket.fd() < 0 || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return false;
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    // SO_PEERCRED gives the listener's user id, so a socket bound by another user is refused even
    // when it can be reached.
    return ::getsockopt(socket.fd(), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::getuid();
}

bool sendAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE; short sends
        // loop until every byte is out.
        const ssize_t n = ::send(fd, bytes.constData() + done,
                                 static_cast<std::size_t>(bytes.size() - done), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

QString number(std::int64_t value) {
    return Format(u"%0.0n", {static_cast<double>(value)});
}

}  // namespace

QString DebugViewerSocketPath() {
    return RuntimeFolder() + QStringLiteral("/mvDebugInfo.sock");
}

QString DebugViewerProgram() {
    return HostExecutableFolder() + QStringLiteral("/mvDebugInfo");
}

TmvDebugUtils::TmvDebugUtils(QString viewerProgram) : viewerProgram_(std::move(viewerProgram)) {}

namespace {

bool sendText(const Socket& socket, const QString& text) {
    QByteArray bytes = text.toUtf8();
    bytes.append('\0');
    if (!sendAll(socket.fd(), bytes)) return false;
    // Waits until the viewer has handled the text, but not for a viewer that hangs.
    timeval timeout{2, 0};
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    char ack = 0;
    // Only the one-byte answer counts as delivery; a timeout, close or error returns false.
    return ::recv(socket.fd(), &ack, 1, 0) == 1;
}

}  // namespace

bool TmvDebugUtils::SendToViewer(const QString& text) {
    Socket socket;
    if (connectViewer(socket)) return sendText(socket, text);
    // The viewer is started once; a text that finds it not yet listening is dropped.
    if (!QFileInfo(viewerProgram_).isFile() || viewerStarted_.exchange(true)) return false;
    // viewerStarted_ is set before the start is tried, so this object does not try again after a
    // failed start.
    if (!StartDetached(viewerProgram_, {})) return false;
    Socket retry;
    // One immediate retry on a fresh socket, since a socket whose connect failed is not reused.
    return connectViewer(retry) && sendText(retry, text);
}

void TmvDebugUtils::DebugFmt(const QString& fmt, const QVariantList& args) {
    Debug(Format(fmt, args));
}

void TmvDebugUtils::Debug(const QString& text) {
    // Every Debug* method ends here, so each line carries the date and time and a " - " separator.
    SendToViewer(DateTimeToStr(Now()) + QStringLiteral(" - ") + text);
}

void TmvDebugUtils::DebugInt(int value) {
    Debug(QString::number(value));
}

void TmvDebugUtils::DebugFloat(double value) {
    Debug(FloatToStr(value));
}

void TmvDebugUtils::DebugBool(bool value) {
    // True is sent as "-1" and false as "0".
    Debug(value ? QStringLiteral("-1") : QStringLiteral("0"));
}

void TmvDebugUtils::DebugVariant(const QVariant& value) {
    Debug(VarToStr(value));
}

void TmvDebugUtils::DebugObject(const QObject* object) {
    const auto address = reinterpret_cast<quintptr>(object);
    // The address is in upper-case hex, padded to at least four digits; a null object gives
    // "$0000(nil)", and 0x1a2b3c named "edt" gives "$1A2B3C(edt: " followed by the class name.
    QString text = u'$' + QString::number(address, 16).toUpper().rightJustified(4, u'0') + u'(';
    if (object) {
        text += object->objectName() + QStringLiteral(": ") + ClassNameOf(*object);
    } else {
        text += QStringLiteral("nil");
    }
    Debug(text + u')');
}

void TmvDebugUtils::DebugStream(QIODevice& stream) {
    SendToViewer(QStringLiteral("流的大小为： ") + QString::number(stream.size()));
    // Both sends bypass Debug and so carry no timestamp; the stream is read from the start and
    // left at its end.
    stream.seek(0);
    const QByteArray bytes = stream.readAll();
    QString hex;
    hex.reserve(bytes.size() * 3);
    for (const char byte : bytes) {
        // Each byte becomes two hex digits and a space; for example, bytes 0x0A 0xFF give "0A FF
        // ".
        hex +=
            QString::number(static_cast<unsigned char>(byte), 16).toUpper().rightJustified(2, u'0');
        hex += u' ';
    }
    SendToViewer(hex);
}

void TmvDebugUtils::MemoryTraceStart(const QString& title) {
    TraceState& state = trace();
    // The lock stays held through Debug, which can wait up to two seconds for the viewer, so other
    // trace calls block meanwhile.
    const std::lock_guard guard(state.lock);
    // Both the start and last marks are reset, so the first step measures from here.
    state.startMemory = state.lastMemory = allocatedBytes();
    state.startTick = state.lastTick = tickCount();
    Debug(title + QStringLiteral("开始内存 = ") + number(state.startMemory));
}

void TmvDebugUtils::MemoryTraceStep(const QString& text) {
    TraceState& state = trace();
    const std::lock_guard guard(state.lock);
    const std::int64_t now = allocatedBytes();
    const std::int64_t tick = tickCount();
    Debug(Format(u"现在内存 = %0.0n, 减去上次 = %0.0n, 毫秒差值 = %0.0n, %s",
                 {static_cast<double>(now), static_cast<double>(now - state.lastMemory),
                  static_cast<double>(tick - state.lastTick), text}));
    state.lastMemory = now;
    state.lastTick = tick;
}

void TmvDebugUtils::MemoryTraceEnd(const QString& title) {
    TraceState& state = trace();
    const std::lock_guard guard(state.lock);
    const std::int64_t now = allocatedBytes();
    const std::int64_t tick = tickCount();
    // End differences are taken against the start mark; the last mark also moves, so a later step
    // measures from here.
    Debug(title + Format(u"现在内存 = %0.0n, 减去开始 = %0.0n, 共费毫秒 = %0.0n",
                         {static_cast<double>(now), static_cast<double>(now - state.startMemory),
                          static_cast<double>(tick - state.startTick)}));
    state.lastMemory = now;
    state.lastTick = tick;
}

}  // namespace yb
