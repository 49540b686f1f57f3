#include "platform/remoting/HttpChannel.h"

#include "platform/remoting/CurlLibrary.h"
#include "platform/remoting/RelayToken.h"

#include <QUrl>

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace yb {

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void raiseSocketError(TTransportFailure kind, int code, const char* text) {
    throw EIdSocketError(
        kind, QStringLiteral("Socket Error # %1\n%2").arg(code).arg(QString::fromLatin1(text)));
}

// RAII for a libcurl header list.
struct THeaderList {
    curl_slist* list = nullptr;
    THeaderList() = default;
    THeaderList(const THeaderList&) = delete;
    THeaderList& operator=(const THeaderList&) = delete;
    ~THeaderList() { Curl().slist_free_all(list); }
    void Append(const char* line) {
        curl_slist* longer = Curl().slist_append(list, line);
        if (!longer)
            throw ETransportError(TTransportFailure::Other, QStringLiteral("Out of memory"));
        list = longer;
    }
};

// A call to a server on this machine polls its socket this long before it sleeps: the local
// relay answers most calls within a millisecond, and sleeping until the answer comes costs
// a wake-up of tens of microseconds (more on a virtual machine) on top of each call.
constexpr auto kLocalSpin = std::chrono::milliseconds(1);

// A call polls without sleep only while it is the process's one call in flight: calls made
// side by side would otherwise take the processors from the server they wait for (a second
// call starting ends the first one's polling too).
class TSpinTurn {
public:
    explicit TSpinTurn(bool wanted) : wanted_(wanted) {
        inFlight_.fetch_add(1, std::memory_order_relaxed);
    }
    ~TSpinTurn() { inFlight_.fetch_sub(1, std::memory_order_relaxed); }
    TSpinTurn(const TSpinTurn&) = delete;
    TSpinTurn& operator=(const TSpinTurn&) = delete;
    bool Held() const { return wanted_ && inFlight_.load(std::memory_order_relaxed) == 1; }

private:
    static inline std::atomic<int> inFlight_{0};
    bool wanted_;
};

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QByteArray text = host.toLatin1();
    in_addr v4{};
    if (::inet_pton(AF_INET, text.constData(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return ::inet_pton(AF_INET6, text.constData(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// The owner of a loopback TCP socket as the kernel lists it (/proc/net/tcp): the socket whose
// local end is `local` and whose remote end is `remote` (any remote end, in the LISTEN state,
// when `remote` has port 0). -1 when there is none.
struct TTcpEnd {
    in_addr_t Address = 0;  // as in in_addr::s_addr
    int Port = 0;
};

long long TcpSocketOwner(TTcpEnd local, TTcpEnd remote) {
    constexpr unsigned ListenState = 0x0A;
    std::FILE* table = std::fopen("/proc/net/tcp", "re");
    if (!table) return -1;
    long long owner = -1;
    char line[512];
    while (owner < 0 && std::fgets(line, sizeof line, table)) {
        unsigned localAddress = 0, localPort = 0, remoteAddress = 0, remotePort = 0, state = 0;
        unsigned long uid = 0;
        // "sl: local rem st tx:rx tr:when retrnsmt uid ..."; the heading line does not scan.
        if (std::sscanf(line, " %*u: %8X:%4X %8X:%4X %2X %*X:%*X %*X:%*X %*X %lu", &localAddress,
                        &localPort, &remoteAddress, &remotePort, &state, &uid) != 6)
            continue;
        if (localAddress != local.Address || static_cast<int>(localPort) != local.Port) continue;
        const bool match = remote.Port == 0 ? state == ListenState
                                            : remoteAddress == remote.Address &&
                                                  static_cast<int>(remotePort) == remote.Port;
        if (match) owner = static_cast<long long>(uid);
    }
    std::fclose(table);
    return owner;
}

// The owner of the socket at the server end of a loopback connection, by one exact lookup of
// the kernel's socket diagnostics: the connection's own socket, or while the handshake is not
// yet listed the socket listening on the server's address. -1 when the kernel can't tell.
// (The socket list in /proc grows with every connection the machine has open or closing; a
// lookup there can take milliseconds.)
long long DiagSocketOwner(in_addr server, int serverPort, in_addr client, int clientPort) {
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0) return -1;
    struct {
        nlmsghdr Header;
        inet_diag_req_v2 Request;
    } message{};
    message.Header.nlmsg_len = sizeof message;
    message.Header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.Header.nlmsg_flags = NLM_F_REQUEST;
    message.Request.sdiag_family = AF_INET;
    message.Request.sdiag_protocol = IPPROTO_TCP;
    message.Request.idiag_states = ~0U;
    // The socket whose own end is the server's and whose far end is the client's.
    message.Request.id.idiag_sport = htons(static_cast<std::uint16_t>(serverPort));
    message.Request.id.idiag_dport = htons(static_cast<std::uint16_t>(clientPort));
    message.Request.id.idiag_src[0] = server.s_addr;
    message.Request.id.idiag_dst[0] = client.s_addr;
    message.Request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.Request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    long long owner = -1;
    if (::sendto(fd, &message, sizeof message, 0, reinterpret_cast<const sockaddr*>(&kernel),
                 sizeof kernel) == static_cast<ssize_t>(sizeof message)) {
        // The kernel answers before sendto returns.
        alignas(nlmsghdr) char answer[1024];
        const ssize_t length = ::recv(fd, answer, sizeof answer, MSG_DONTWAIT);
        nlmsghdr header{};
        if (length >= static_cast<ssize_t>(sizeof header + sizeof(inet_diag_msg))) {
            std::memcpy(&header, answer, sizeof header);
            if (header.nlmsg_type == SOCK_DIAG_BY_FAMILY &&
                header.nlmsg_len >= sizeof header + sizeof(inet_diag_msg)) {
                inet_diag_msg found{};
                std::memcpy(&found, answer + sizeof header, sizeof found);
                owner = static_cast<long long>(found.idiag_uid);
            }
        }
    }
    ::close(fd);
    return owner;
}

// Whether the server end of a connection to this machine belongs to this process's user. A
// program of another user that took the relay's port would otherwise get the user's token
// and the request, passwords included. The server's end of the connection is listed once the
// handshake is done; until the kernel has listed it, the listening socket on the port tells.
bool ServerIsOurs(const char* serverIp, int serverPort, const char* clientIp, int clientPort) {
    in_addr server{};
    in_addr client{};
    if (::inet_pton(AF_INET, serverIp, &server) != 1 ||
        ::inet_pton(AF_INET, clientIp, &client) != 1)
        return false;
    long long owner = DiagSocketOwner(server, serverPort, client, clientPort);
    if (owner < 0) owner = TcpSocketOwner({server.s_addr, serverPort}, {client.s_addr, clientPort});
    if (owner < 0) owner = TcpSocketOwner({server.s_addr, serverPort}, {});
    if (owner < 0) owner = TcpSocketOwner({INADDR_ANY, serverPort}, {});
    return owner == static_cast<long long>(::geteuid());
}

}  // namespace

struct THttpChannel::Impl {
    CURL* handle = nullptr;
    // Runs the transfers: its connection cache keeps the connection alive between calls.
    CURLM* multi = nullptr;
    QString url;
    int port = 0;        // of the URL, for the token file
    bool local = false;  // the URL names this machine
    TRelayTokenCache token;
    int connectTimeout = DefaultConnectTimeout;
    int readTimeout = DefaultReadTimeout;

    // State of the running call.
    QByteArray response;
    QByteArray statusLine;
    curl_off_t lastUp = 0;
    curl_off_t lastDown = 0;
    Clock::time_point lastActivity;
    bool readTimedOut = false;
    bool tooLarge = false;
    bool foreignServer = false;
    char errorText[CURL_ERROR_SIZE] = {};
    // The connection's server end was found to be the user's: checked once per connection.
    bool serverChecked = false;

    // A new connection is checked before its first request goes out.
    static int onSocket(void* user, curl_socket_t, curlsocktype) noexcept {
        static_cast<Impl*>(user)->serverChecked = false;
        return CURL_SOCKOPT_OK;
    }

    static int onConnected(void* user, char* serverIp, char* clientIp, int serverPort,
                           int clientPort) noexcept {
        auto* self = static_cast<Impl*>(user);
        if (!self->local || self->serverChecked) return CURL_PREREQFUNC_OK;
        if (!ServerIsOurs(serverIp, serverPort, clientIp, clientPort)) {
            self->foreignServer = true;
            return CURL_PREREQFUNC_ABORT;
        }
        self->serverChecked = true;
        return CURL_PREREQFUNC_OK;
    }

    // Never lets an exception out into libcurl: a failure ends the transfer instead.
    static size_t onWrite(char* data, size_t size, size_t count, void* user) noexcept {
        auto* self = static_cast<Impl*>(user);
        const size_t bytes = size * count;
        if (bytes > MaxAnswerSize - static_cast<size_t>(self->response.size())) {
            self->tooLarge = true;
            return 0;
        }
        try {
            // Grow by doubling, but never past the cap.
            QByteArray& response = self->response;
            const size_t needed = static_cast<size_t>(response.size()) + bytes;
            if (needed > static_cast<size_t>(response.capacity())) {
                response.reserve(static_cast<qsizetype>(
                    std::min(std::max(needed, 2 * static_cast<size_t>(response.capacity())),
                             MaxAnswerSize)));
            }
            response.append(data, static_cast<qsizetype>(bytes));
        } catch (...) {
            self->tooLarge = true;
            return 0;
        }
        return bytes;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user) noexcept {
        auto* self = static_cast<Impl*>(user);
        const QByteArrayView line(data, static_cast<qsizetype>(size * count));
        if (line.startsWith("HTTP/")) {
            try {
                self->statusLine = line.trimmed().toByteArray();
            } catch (...) {
                return 0;
            }
        }
        // An announced length above the cap is refused before the body comes.
        constexpr QByteArrayView lengthName("content-length:");
        if (line.size() > lengthName.size() &&
            line.first(lengthName.size()).compare(lengthName, Qt::CaseInsensitive) == 0) {
            bool ok = false;
            const qulonglong length = line.sliced(lengthName.size()).trimmed().toULongLong(&ok);
            if (ok && length > MaxAnswerSize) {
                self->tooLarge = true;
                return 0;
            }
        }
        return size * count;
    }

    // curl_easy_perform's loop over the channel's multi handle, polling without sleep for a
    // while first when the server is local.
    CURLcode Perform() {
        const TCurlApi& curl = Curl();
        if (curl.multi_add_handle(multi, handle) != CURLM_OK) return CURLE_OUT_OF_MEMORY;
        const TSpinTurn spin(local);
        const Clock::time_point spinUntil = Clock::now() + kLocalSpin;
        CURLMcode state = CURLM_OK;
        for (;;) {
            int running = 0;
            state = curl.multi_perform(multi, &running);
            if (state != CURLM_OK || running == 0) break;
            // curl shortens the wait to its own next time-out.
            const bool spinning = spin.Held() && Clock::now() < spinUntil;
            state = curl.multi_poll(multi, nullptr, 0, spinning ? 0 : 1000, nullptr);
            if (state != CURLM_OK) break;
        }
        CURLcode result = state == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_RECV_ERROR;
        int left = 0;
        while (const CURLMsg* message = curl.multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == handle)
                result = message->data.result;
        }
        curl.multi_remove_handle(multi, handle);
        return result;
    }

    // The read time-out counts from the last byte moved in either direction, once the
    // request has started to go out; the connect time-out covers the time before.
    static int onProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
        auto* self = static_cast<Impl*>(user);
        const auto now = Clock::now();
        if (ulnow == 0 || ulnow != self->lastUp || dlnow != self->lastDown) {
            self->lastUp = ulnow;
            self->lastDown = dlnow;
            self->lastActivity = now;
            return 0;
        }
        if (now - self->lastActivity >= std::chrono::milliseconds(self->readTimeout)) {
            self->readTimedOut = true;
            return 1;
        }
        return 0;
    }
};

// The handles are made by the first call: a channel is made early, and libcurl is loaded
// meanwhile.
THttpChannel::THttpChannel() : d_(std::make_unique<Impl>()) {
    PreloadCurl();
}

THttpChannel::~THttpChannel() {
    if (d_->multi) Curl().multi_cleanup(d_->multi);
    if (d_->handle) Curl().easy_cleanup(d_->handle);
}

QString THttpChannel::TargetUrl() const {
    return d_->url;
}
void THttpChannel::SetTargetUrl(const QString& url) {
    d_->url = url;
    const QUrl parsed(url);
    d_->port = parsed.port(80);
    d_->local = isLoopbackHost(parsed.host());
}
int THttpChannel::ConnectTimeout() const {
    return d_->connectTimeout;
}
void THttpChannel::SetConnectTimeout(int msecs) {
    d_->connectTimeout = msecs > 0 ? msecs : DefaultConnectTimeout;
}
int THttpChannel::ReadTimeout() const {
    return d_->readTimeout;
}
void THttpChannel::SetReadTimeout(int msecs) {
    d_->readTimeout = msecs > 0 ? msecs : DefaultReadTimeout;
}

QByteArray THttpChannel::Dispatch(const QByteArray& request) {
    Impl& d = *d_;
    const TCurlApi& curl = Curl();
    if (!d.handle) d.handle = curl.easy_init();
    if (!d.multi) d.multi = curl.multi_init();
    if (!d.handle || !d.multi)
        throw ETransportError(TTransportFailure::Other, QStringLiteral("curl_easy_init failed"));
    CURL* h = d.handle;
    d.response.clear();
    d.statusLine.clear();
    d.lastUp = d.lastDown = 0;
    d.lastActivity = Clock::now();
    d.readTimedOut = false;
    d.tooLarge = false;
    d.foreignServer = false;
    d.errorText[0] = '\0';

    // The server's token, read again whenever its file changes: a restarted server has a new
    // one.
    THeaderList headers;
    headers.Append("Content-Type: application/octet-stream");
    headers.Append("Expect:");  // no 100-continue round trip
    const QByteArray token = d.token.Token(d.port);
    if (!token.isEmpty()) headers.Append((QByteArray(RelayTokenHeader) + ": " + token).constData());

    const QByteArray url = d.url.toUtf8();
    curl.easy_setopt(h, CURLOPT_URL, url.constData());
    curl.easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http");
    curl.easy_setopt(h, CURLOPT_PROXY, "");
    curl.easy_setopt(h, CURLOPT_NOPROXY, "*");
    curl.easy_setopt(h, CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4));
    curl.easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl.easy_setopt(h, CURLOPT_TCP_NODELAY, 1L);
    curl.easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl.easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(d.connectTimeout));
    // Whatever the server drips, a call ends when both time-outs have passed.
    curl.easy_setopt(h, CURLOPT_TIMEOUT_MS,
                     static_cast<long>(d.connectTimeout) + static_cast<long>(d.readTimeout));
    curl.easy_setopt(h, CURLOPT_POST, 1L);
    curl.easy_setopt(h, CURLOPT_HTTPHEADER, headers.list);
    curl.easy_setopt(h, CURLOPT_POSTFIELDS, request.constData());
    curl.easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.size()));
    curl.easy_setopt(h, CURLOPT_WRITEFUNCTION, &Impl::onWrite);
    curl.easy_setopt(h, CURLOPT_WRITEDATA, &d);
    curl.easy_setopt(h, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
    curl.easy_setopt(h, CURLOPT_HEADERDATA, &d);
    curl.easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl.easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
    curl.easy_setopt(h, CURLOPT_XFERINFODATA, &d);
    curl.easy_setopt(h, CURLOPT_ERRORBUFFER, d.errorText);
    curl.easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, &Impl::onSocket);
    curl.easy_setopt(h, CURLOPT_SOCKOPTDATA, &d);
    curl.easy_setopt(h, CURLOPT_PREREQFUNCTION, &Impl::onConnected);
    curl.easy_setopt(h, CURLOPT_PREREQDATA, &d);

    const CURLcode rc = d.Perform();
    curl.easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);  // the list ends with this call
    long osErrno = 0;
    curl.easy_getinfo(h, CURLINFO_OS_ERRNO, &osErrno);
    const char* text = d.errorText[0] ? d.errorText : curl.easy_strerror(rc);

    switch (rc) {
        case CURLE_OK:
            break;
        case CURLE_COULDNT_RESOLVE_HOST:
            raiseSocketError(TTransportFailure::HostNotFound, 11001, "Host not found.");
        case CURLE_COULDNT_CONNECT:
            if (osErrno == ECONNREFUSED)
                raiseSocketError(TTransportFailure::ConnectionRefused, 10061,
                                 "Connection refused.");
            if (osErrno == ETIMEDOUT)
                throw EIdConnectTimeout(TTransportFailure::ConnectTimeout,
                                        QStringLiteral("Connect timed out."));
            if (osErrno == ECONNRESET)
                raiseSocketError(TTransportFailure::ConnectionReset, 10054,
                                 "Connection reset by peer.");
            throw ETransportError(TTransportFailure::Other, QString::fromLocal8Bit(text));
        case CURLE_OPERATION_TIMEDOUT: {
            // The connect time-out (name resolution included), or the overall one once
            // connected.
            curl_off_t connected = 0;
            curl.easy_getinfo(h, CURLINFO_CONNECT_TIME_T, &connected);
            if (connected > 0)
                throw EIdReadTimeout(TTransportFailure::ReadTimeout,
                                     QStringLiteral("Read timed out."));
            throw EIdConnectTimeout(TTransportFailure::ConnectTimeout,
                                    QStringLiteral("Connect timed out."));
        }
        case CURLE_WRITE_ERROR:
            if (d.tooLarge) {
                d.response.clear();
                d.response.squeeze();
                throw ETransportError(TTransportFailure::Other,
                                      QStringLiteral("服务器返回的数据过大"));
            }
            throw ETransportError(TTransportFailure::Other, QString::fromLocal8Bit(text));
        case CURLE_ABORTED_BY_CALLBACK:
            // Nothing was sent: to the user, the relay's server is not there.
            if (d.foreignServer)
                raiseSocketError(TTransportFailure::ConnectionRefused, 10061,
                                 "Connection refused: the server on the port belongs to "
                                 "another user.");
            if (d.readTimedOut)
                throw EIdReadTimeout(TTransportFailure::ReadTimeout,
                                     QStringLiteral("Read timed out."));
            throw ETransportError(TTransportFailure::Other, QString::fromLocal8Bit(text));
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
            if (osErrno == ECONNRESET || osErrno == EPIPE || std::strstr(text, "reset by peer") ||
                std::strstr(text, "Broken pipe"))
                raiseSocketError(TTransportFailure::ConnectionReset, 10054,
                                 "Connection reset by peer.");
            throw ETransportError(TTransportFailure::Other, QString::fromLocal8Bit(text));
        default:
            throw ETransportError(TTransportFailure::Other, QString::fromLocal8Bit(text));
    }

    long status = 0;
    curl.easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        QString line = QString::fromLatin1(d.statusLine);
        if (line.isEmpty()) line = QStringLiteral("HTTP/1.1 %1").arg(status);
        throw EIdHTTPProtocolException(static_cast<int>(status), line);
    }
    return std::move(d.response);
}

}  // namespace yb
