#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <functional>
#include <optional>

struct isal_zstream;

namespace yb {

struct TDeflateHelper;

// ISA-L's igzip stream at level 1 with its work buffer, writing raw deflate; kept per thread
// and set up afresh for each use.
isal_zstream& ThreadIgzip();

// Compression of a large answer while it is still being written: the bytes written so far are
// handed to a helper thread piece by piece, so that compressing them overlaps writing the
// rest. The helper writes the tail of the answer (everything after the bytes written last,
// in front: a message's and a packet's heads) as a raw deflate stream of its own; when the
// body TBinMessage frames ends with exactly those bytes, it puts the rest of the body in front
// as a stored block and joins the two into one zlib stream, the same as it would have
// compressed on its own for any reader.
//
// Only inside a TDeflateAheadScope whose answer is compressed, and only in a process that
// started helpers (the server); elsewhere Wanted() is false and nothing changes.
class TDeflateAhead {
public:
    TDeflateAhead() = default;
    ~TDeflateAhead() { Cancel(); }
    TDeflateAhead(const TDeflateAhead&) = delete;
    TDeflateAhead& operator=(const TDeflateAhead&) = delete;

    // Starts `count` helper threads for the rest of the process (the first call sets their
    // number).
    static void StartHelpers(int count);
    // Whether this thread may compress ahead now (in a compressing scope, helpers started).
    static bool Wanted();

    // Hands bytes [from, written) of the buffer at `base` to a free helper; false (and
    // nothing started) when every helper is busy.
    bool Start(const char* base, qsizetype from, qsizetype written);
    bool Active() const { return helper_ != nullptr; }
    // Whether the helper has taken up the job (it may take a while to wake).
    bool HelperAtWork() const;
    // Bytes up to `written` are final and may be compressed.
    void Publish(qsizetype written);
    // The buffer moves: `move` moves it (while the helper is kept from reading it) and answers
    // its new address.
    void Rebase(const std::function<const char*()>& move);
    // The buffer ends at `written`: once the helper has compressed everything, the result is
    // kept for this thread's next framed body (see TakeDeflatedTail). When the helper has not
    // begun yet, nothing is kept (compressing in place is then quicker than waiting).
    void Finish(qsizetype written);
    // Stops the helper (waits until it no longer reads the buffer); nothing is kept.
    void Cancel();

private:
    void Release();
    TDeflateHelper* helper_ = nullptr;
};

// A tail compressed ahead and the bytes it stands for.
struct TDeflatedTail {
    const char* Begin = nullptr;
    qsizetype Size = 0;
    std::uint32_t Adler = 1;  // Adler-32 of the tail's bytes
    QByteArray Deflated;      // raw deflate stream, final block included
};

// The tail kept by this thread's last Finish, if `body` ends with exactly its bytes (same
// place, same size, same checksum); the kept tail is dropped either way.
std::optional<TDeflatedTail> TakeDeflatedTail(QByteArrayView body);

// While one request is handled on this thread: compression ahead is wanted when the answer
// will be compressed. A tail that nothing took is dropped at the end.
class TDeflateAheadScope {
public:
    explicit TDeflateAheadScope(bool compressedAnswer);
    ~TDeflateAheadScope();
    TDeflateAheadScope(const TDeflateAheadScope&) = delete;
    TDeflateAheadScope& operator=(const TDeflateAheadScope&) = delete;

private:
    bool previous_;
};

}  // namespace yb
