/*
 * Encodes and decodes relay messages: a 6-byte header (magic, version, flags) followed by a body
 * that is either plain or a 4-byte plain size followed by a zlib stream. TBinMessage holds the
 * kind, the request's three names or an exception's class and text, and a list of typed
 * parameters. Write normalises parameter values, WriteBody serialises them through TWriter, and
 * Frame adds the header and compresses when asked. Load parses the bytes back through TReader.
 * Every malformed input or unencodable value throws EROMessageError, and per-thread compressor and
 * decompressor state is cached and reset between messages.
 */
#include "platform/remoting/BinMessage.h"

#include "platform/remoting/DeflateAhead.h"

#include "platform/win/GbkCodec.h"
#include "platform/win/Variants.h"

#include <QtEndian>

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace yb {

namespace {

constexpr char kMagic[4] = {'Y', 'B', 'R', 'M'};
constexpr std::uint8_t kVersion = 1;
constexpr std::uint8_t kFlagCompressed = 0x01;
// Four magic bytes, one version byte and one flags byte.
constexpr qsizetype kHeaderSize = 6;

// The byte written before a Variant value; only these three states can travel.
enum class TVariantTag : std::uint8_t { Empty = 0, Null = 1, Packet = 2 };

// Every encoding and decoding error ends here, so callers catch one exception type.
[[noreturn]] void malformed(const QString& detail) {
    throw EROMessageError(QStringLiteral("无效的中继消息：") + detail);
}

// Appends little-endian values.
class TWriter {
public:
    TWriter() = default;
    // Starts from an existing buffer so values land after bytes already there, such as the header
    // room left by the compressors.
    explicit TWriter(QByteArray out) : out_(std::move(out)) {}
    void u8(std::uint8_t v) { out_.append(static_cast<char>(v)); }
    void u16(std::uint16_t v) { raw(qToLittleEndian(v)); }
    void u32(std::uint32_t v) { raw(qToLittleEndian(v)); }
    void i32(std::int32_t v) { raw(qToLittleEndian(v)); }
    // The bits are copied with memcpy rather than cast, then sent as a little-endian 64-bit
    // integer.
    void f64(double v) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        raw(qToLittleEndian(bits));
    }
    // One length byte, so a name holds 1 to 255 bytes; empty is rejected here as the reader
    // rejects a zero length.
    void name(const QByteArray& n) {
        if (n.isEmpty() || n.size() > 255) malformed(QStringLiteral("名称长度无效"));
        u8(static_cast<std::uint8_t>(n.size()));
        out_.append(n);
    }
    // A 4-byte length followed by the bytes, at most MaxBodySize.
    void bytes(QByteArrayView b) {
        if (static_cast<quint64>(b.size()) > TBinMessage::MaxBodySize)
            malformed(QStringLiteral("数据过长"));
        u32(static_cast<std::uint32_t>(b.size()));
        out_.append(b);
    }
    // UTF-16 code units, little-endian, with a byte count: "ab" becomes length 4, then 61 00 62
    // 00.
    void wide(const QString& s) {
        QByteArray b(s.size() * 2, Qt::Uninitialized);
        qToLittleEndian<char16_t>(s.utf16(), s.size(), b.data());
        bytes(b);
    }
    // Lets the caller move the finished buffer out.
    QByteArray& data() { return out_; }

private:
    template <typename T>
    void raw(T v) {
        out_.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    QByteArray out_;
};

// Reads little-endian values; never past the end.
class TReader {
public:
    explicit TReader(QByteArrayView in) : in_(in) {}
    // `in` is the whole of `owner`, which the reader may take over for the value that ends
    // the message (a large answer's packet is then not copied).
    TReader(QByteArray& owner, QByteArrayView in) : in_(in), owner_(&owner) {}
    // Every read goes through take, so a short input throws instead of reading past the end.
    std::uint8_t u8() { return static_cast<std::uint8_t>(*take(1)); }
    std::uint16_t u16() { return qFromLittleEndian<std::uint16_t>(take(2)); }
    std::uint32_t u32() { return qFromLittleEndian<std::uint32_t>(take(4)); }
    std::int32_t i32() { return qFromLittleEndian<std::int32_t>(take(4)); }
    double f64() {
        const std::uint64_t bits = qFromLittleEndian<std::uint64_t>(take(8));
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    QByteArray name() {
        const std::uint8_t n = u8();
        if (n == 0) malformed(QStringLiteral("名称长度无效"));
        return QByteArray(take(n), n);
    }
    // The length is checked against what is left before anything is taken, so a forged length
    // gives its own error.
    QByteArray bytes() {
        const std::uint32_t n = u32();
        if (n > remaining()) malformed(QStringLiteral("长度超出消息范围"));
        // Only a non-empty value that runs exactly to the end of the input is taken over, and only
        // once. pos_ is then at the end, so only size checks such as atEnd follow, and these never
        // touch the bytes now owned by the returned array.
        if (owner_ != nullptr && n > 0 && n == remaining()) {
            const qsizetype at = pos_;
            take(n);
            QByteArray rest = std::move(*owner_);
            owner_ = nullptr;
            rest.remove(0, at);  // an unshared array drops its front without moving the rest
            return rest;
        }
        return QByteArray(take(n), n);
    }
    // Reads a byte string and rejects an odd byte count, which could not be whole UTF-16 code
    // units.
    QString wide() {
        const QByteArray b = bytes();
        if (b.size() % 2 != 0) malformed(QStringLiteral("宽字符串长度无效"));
        QString s(b.size() / 2, Qt::Uninitialized);
        qFromLittleEndian<char16_t>(b.constData(), s.size(), s.data());
        return s;
    }
    std::size_t remaining() const { return static_cast<std::size_t>(in_.size() - pos_); }
    bool atEnd() const { return pos_ == in_.size(); }

private:
    // The comparison is made in qsizetype against the bytes left, so a count larger than the input
    // throws before the pointer moves.
    const char* take(qsizetype n) {
        if (n > in_.size() - pos_) malformed(QStringLiteral("消息被截断"));
        const char* p = in_.data() + pos_;
        pos_ += n;
        return p;
    }
    QByteArrayView in_;
    qsizetype pos_ = 0;
    QByteArray* owner_ = nullptr;
};

// Codes 1 through 6 pass; Load checks this before casting a byte to TROType.
bool isTypeCode(std::uint8_t code) {
    return code >= 1 && code <= 6;
}

// Only the roDateTime bit may be set, and only on a Double; a date-time parameter travels as a
// plain double.
void checkFlags(TROType type, std::uint8_t flags) {
    if ((flags & ~roDateTime) != 0 || ((flags & roDateTime) && type != TROType::Double))
        malformed(QStringLiteral("参数标志无效"));
}

// String parameters go out as GBK bytes and WideString as UTF-16. A date-time Double is converted
// through VarToDateTime to its numeric value. A Variant must be empty, Null or a byte array.
void writeValue(TWriter& w, TROType type, std::uint8_t flags, const QVariant& value) {
    switch (type) {
        case TROType::WideString:
            w.wide(value.toString());
            break;
        case TROType::String:
            w.bytes(toGbk(value.toString()));
            break;
        case TROType::Integer:
            w.i32(value.toInt());
            break;
        case TROType::Double:
            w.f64((flags & roDateTime) ? VarToDateTime(value).Value : value.toDouble());
            break;
        case TROType::Boolean:
            w.u8(value.toBool() ? 1 : 0);
            break;
        case TROType::Variant:
            if (VarIsEmpty(value)) {
                w.u8(static_cast<std::uint8_t>(TVariantTag::Empty));
            } else if (VarIsNull(value)) {
                w.u8(static_cast<std::uint8_t>(TVariantTag::Null));
            } else if (value.typeId() == QMetaType::QByteArray) {
                w.u8(static_cast<std::uint8_t>(TVariantTag::Packet));
                w.bytes(value.toByteArray());
            } else {
                malformed(QStringLiteral("Variant 参数只能是空值、Null 或数据包"));
            }
            break;
    }
}

// Mirrors writeValue, with the same parameter order and widths. A Boolean byte other than 0 or 1
// is rejected.
QVariant readValue(TReader& r, TROType type, std::uint8_t flags) {
    switch (type) {
        case TROType::WideString:
            return r.wide();
        case TROType::String:
            return fromGbk(r.bytes());
        case TROType::Integer:
            return r.i32();
        case TROType::Double: {
            const double v = r.f64();
            if (flags & roDateTime) return QVariant::fromValue(TDateTime(v));
            return v;
        }
        case TROType::Boolean: {
            const std::uint8_t b = r.u8();
            if (b > 1) malformed(QStringLiteral("布尔值无效"));
            return b == 1;
        }
        case TROType::Variant:
            // A byte outside the three tags matches no case and falls through to the error below.
            switch (static_cast<TVariantTag>(r.u8())) {
                case TVariantTag::Empty:
                    return {};
                case TVariantTag::Null:
                    return VarNull();
                case TVariantTag::Packet:
                    return r.bytes();
            }
            malformed(QStringLiteral("Variant 标记无效"));
    }
    // Reached only for a type outside the enum.
    malformed(QStringLiteral("类型代码无效"));
}

// zlib streams kept per thread and reset between messages: setting one up for every message
// allocates its state afresh (up to a few hundred KB), which the allocator hands back to the
// system and the next message faults in and zeroes again. `End` and `ResetStream` are
// deflateEnd/deflateReset.
template <int (*End)(z_streamp), int (*ResetStream)(z_streamp)>
class TZStream {
public:
    TZStream() = default;
    // zs_ is zero-initialised, so End also gets a defined state for a stream whose set-up failed.
    ~TZStream() { End(&zs_); }
    TZStream(const TZStream&) = delete;
    TZStream& operator=(const TZStream&) = delete;
    z_stream& Stream() { return zs_; }
    // Must be called before each message so no history from the previous one carries over.
    z_stream& Reset() {
        ResetStream(&zs_);
        return zs_;
    }

private:
    z_stream zs_{};
};

using TDeflater = TZStream<deflateEnd, deflateReset>;

// The range of window sizes deflateInit2 is given here.
constexpr int kMinWindowBits = 9;
constexpr int kMaxWindowBits = 15;
// From this size on a body is compressed by ISA-L's igzip (level 1, about twice as fast as
// libdeflate's fastest level for nearly the same size) and inflated by libdeflate, both several
// times faster than zlib's streams; smaller ones keep zlib's small-window stream (the bytes of
// the documented examples).
constexpr qsizetype kWholeBufferFrom = 4096;

struct TDecompressorFree {
    void operator()(libdeflate_decompressor* d) const noexcept { libdeflate_free_decompressor(d); }
};

// One decompressor per thread, made on first use and freed when the thread ends. If that
// allocation failed, every later call on the thread throws.
libdeflate_decompressor* threadDecompressor() {
    thread_local const std::unique_ptr<libdeflate_decompressor, TDecompressorFree> decompressor(
        libdeflate_alloc_decompressor());
    if (!decompressor) malformed(QStringLiteral("解压失败"));
    return decompressor.get();
}

// One deflater per thread and per window size (seven slots, indexed by windowBits - 9). Windows
// below 12 bits get memLevel 2, the rest 8. A failed set-up leaves the slot empty, so the next
// call tries again.
z_stream& threadDeflater(int windowBits) {
    thread_local std::array<std::unique_ptr<TDeflater>, kMaxWindowBits - kMinWindowBits + 1>
        deflaters;
    auto& slot = deflaters[static_cast<std::size_t>(windowBits - kMinWindowBits)];
    if (!slot) {
        auto made = std::make_unique<TDeflater>();
        if (deflateInit2(&made->Stream(), Z_BEST_SPEED, Z_DEFLATED, windowBits,
                         windowBits < 12 ? 2 : 8, Z_DEFAULT_STRATEGY) != Z_OK)
            malformed(QStringLiteral("压缩失败"));
        slot = std::move(made);
    }
    return slot->Reset();
}

// Input layout: a 4-byte little-endian plain size, then the zlib stream. The size is checked
// against the limit before the buffer is allocated, so a forged size cannot force a huge
// allocation. r.u32 also guarantees at least 4 bytes, so the size passed below cannot be negative.
QByteArray inflateBody(QByteArrayView compressed, std::uint32_t maxBodySize) {
    TReader r(compressed);
    const std::uint32_t plainSize = r.u32();
    if (plainSize > maxBodySize) malformed(QStringLiteral("长度超出上限"));
    QByteArray plain(static_cast<qsizetype>(plainSize), Qt::Uninitialized);
    // A zero-length body still carries a zlib stream; give the decoder a valid buffer.
    char dummy = 0;
    // Bytes after the end of the stream are ignored (the consumed count is asked for); the
    // stream must give exactly the announced size.
    std::size_t consumed = 0;
    const libdeflate_result rc = libdeflate_zlib_decompress_ex(
        threadDecompressor(), compressed.data() + 4,
        static_cast<std::size_t>(compressed.size() - 4), plainSize ? plain.data() : &dummy,
        plainSize, &consumed, nullptr);
    // A corrupt stream, a bad Adler-32 or a wrong output length all end up here.
    if (rc != LIBDEFLATE_SUCCESS) malformed(QStringLiteral("解压失败"));
    return plain;
}

// The zlib head of every stream written here: deflate, 32 KB window, fastest.
constexpr std::uint8_t kZlibMethod = 0x78;
// 0x78 0x01 read as 0x7801 is a multiple of 31, as zlib's header check requires.
constexpr std::uint8_t kZlibFlags = 0x01;

// A body whose last bytes were compressed ahead: the bytes before them go in front as one
// stored block, in the same zlib stream.
QByteArray joinDeflatedTail(const QByteArray& plain, const TDeflatedTail& tail) {
    // The head runs up to where the tail begins. Combining the head's Adler-32 with the tail's,
    // over the tail's length, gives the checksum of the whole body without reading the tail again.
    const qsizetype headSize = tail.Begin - plain.constData();
    const std::uint32_t adler = static_cast<std::uint32_t>(adler32_combine(
        libdeflate_adler32(1, plain.constData(), static_cast<std::size_t>(headSize)), tail.Adler,
        static_cast<z_off_t>(tail.Size)));
    // The first kHeaderSize bytes are left for Frame to fill with the header.
    QByteArray out(kHeaderSize, Qt::Uninitialized);
    // Header, plain size, zlib head, stored-block header, head bytes, compressed tail and
    // Adler-32.
    out.reserve(kHeaderSize + 4 + 2 + 5 + headSize + tail.Deflated.size() + 4);
    TWriter w(std::move(out));
    w.u32(static_cast<std::uint32_t>(plain.size()));
    w.u8(kZlibMethod);
    w.u8(kZlibFlags);
    // BFINAL=0 and BTYPE=00 in the low three bits, with the rest as padding, so the stored bytes
    // start byte-aligned and the compressed tail continues the same stream.
    w.u8(0x00);  // stored block, not the last
    // LEN, then its one's complement NLEN: a head of 1000 bytes gives E8 03 then 17 FC. This is
    // why the caller requires the head to fit in 16 bits.
    w.u16(static_cast<std::uint16_t>(headSize));
    w.u16(static_cast<std::uint16_t>(~headSize));
    out = std::move(w.data());
    out.append(plain.constData(), headSize);
    out.append(tail.Deflated);
    char checksum[4];
    // zlib's trailer is big-endian, unlike the rest of the message.
    qToBigEndian(adler, checksum);
    out.append(checksum, 4);
    return out;
}

QByteArray deflateWhole(const QByteArray& plain) {
    // The tail is used only when the head fits one stored block (at most 0xffff bytes); otherwise
    // the whole body is compressed here.
    if (const std::optional<TDeflatedTail> tail = TakeDeflatedTail(plain);
        tail && tail->Begin - plain.constData() <= 0xffff) {
        return joinDeflatedTail(plain, *tail);
    }
    // Raw deflate in a zlib frame of our own: libdeflate's checksum is several times faster
    // than igzip's.
    isal_zstream& zs = ThreadIgzip();
    // Room for stored blocks if the body doesn't compress, plus the zlib head and tail.
    const qsizetype bound = plain.size() + plain.size() / 1024 * 5 + 64;
    // Layout: header room, plain size, zlib head, raw deflate, Adler-32.
    QByteArray out(kHeaderSize + 4 + 2 + bound + 4, Qt::Uninitialized);
    qToLittleEndian<std::uint32_t>(static_cast<std::uint32_t>(plain.size()),
                                   out.data() + kHeaderSize);
    out[kHeaderSize + 4] = static_cast<char>(kZlibMethod);
    out[kHeaderSize + 5] = static_cast<char>(kZlibFlags);
    zs.next_in = reinterpret_cast<std::uint8_t*>(const_cast<char*>(plain.constData()));
    zs.avail_in = static_cast<std::uint32_t>(plain.size());
    zs.next_out = reinterpret_cast<std::uint8_t*>(out.data() + kHeaderSize + 6);
    zs.avail_out = static_cast<std::uint32_t>(bound);
    // end_of_stream set and the whole input given, so one call must finish the stream. Any state
    // other than ZSTATE_END means it did not fit or failed.
    zs.end_of_stream = 1;
    zs.flush = NO_FLUSH;
    if (isal_deflate(&zs) != COMP_OK || zs.internal_state.state != ZSTATE_END)
        malformed(QStringLiteral("压缩失败"));
    const qsizetype end = kHeaderSize + 6 + static_cast<qsizetype>(zs.total_out);
    qToBigEndian<std::uint32_t>(
        libdeflate_adler32(1, plain.constData(), static_cast<std::size_t>(plain.size())),
        out.data() + end);
    // Trims the unused part of the bound.
    out.resize(end + 4);
    return out;
}

// Fast level, and a window no larger than the body needs: most relay messages are small,
// and zlib's set-up for a full window costs more than compressing them. The compressed body
// comes with kHeaderSize bytes in front, for the message's header (no copy of the body).
QByteArray deflateBody(const QByteArray& plain) {
    // Bodies of 4096 bytes and more take the whole-buffer path.
    if (plain.size() >= kWholeBufferFrom) return deflateWhole(plain);
    // Picks the smallest window with 2^bits >= size + 262. A 300-byte body needs 562, and 512 <
    // 562 <= 1024, so it gets 10 bits. Since bodies here are below 4096 bytes, at most 13 bits are
    // used.
    int windowBits = kMinWindowBits;
    while (windowBits < kMaxWindowBits && (qsizetype{1} << windowBits) < plain.size() + 262)
        ++windowBits;
    z_stream& zs = threadDeflater(windowBits);
    // deflateBound for this stream's settings makes one Z_FINISH call enough, so any result other
    // than Z_STREAM_END is a failure.
    const uLong bound = deflateBound(&zs, static_cast<uLong>(plain.size()));
    // Header room and the plain size go in front of the zlib stream, which writes its own head and
    // checksum.
    QByteArray out(kHeaderSize + 4 + static_cast<qsizetype>(bound), Qt::Uninitialized);
    qToLittleEndian<std::uint32_t>(static_cast<std::uint32_t>(plain.size()),
                                   out.data() + kHeaderSize);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    zs.avail_in = static_cast<uInt>(plain.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + kHeaderSize + 4);
    zs.avail_out = static_cast<uInt>(bound);
    const int rc = deflate(&zs, Z_FINISH);
    if (rc != Z_STREAM_END) malformed(QStringLiteral("压缩失败"));
    out.resize(kHeaderSize + 4 + static_cast<qsizetype>(zs.total_out));
    return out;
}

}  // namespace

EROServerException::EROServerException(QString message, QByteArray serverClassName)
    : Exception(std::move(message)), serverClassName_(std::move(serverClassName)) {}

// The value Read returns for a missing parameter, in the same in-memory form that Write and Load
// produce. A Variant gives an invalid QVariant, which counts as empty.
QVariant EmptyROValue(TROType type, std::uint8_t flags) {
    switch (type) {
        case TROType::WideString:
        case TROType::String:
            return QString();
        case TROType::Integer:
            return 0;
        case TROType::Double:
            if (flags & roDateTime) return QVariant::fromValue(TDateTime());
            return 0.0;
        case TROType::Boolean:
            return false;
        case TROType::Variant:
            break;
    }
    return {};
}

// The compression setting is left as it is, so it carries over to the next message.
void TBinMessage::Clear() {
    kind_ = TROMessageKind::Request;
    library_.clear();
    interface_.clear();
    method_.clear();
    params_.clear();
    exceptionClass_.clear();
    exceptionMessage_.clear();
    loadedCompressed_ = false;
}

// The names are not checked here; an empty name or one over 255 bytes throws when the message is
// written.
void TBinMessage::InitializeRequest(QByteArray library, QByteArray interfaceName,
                                    QByteArray method) {
    Clear();
    kind_ = TROMessageKind::Request;
    library_ = std::move(library);
    interface_ = std::move(interfaceName);
    method_ = std::move(method);
}

void TBinMessage::InitializeAnswer() {
    Clear();
    kind_ = TROMessageKind::Answer;
}

// An empty class name is written as "Exception".
void TBinMessage::InitializeException(QByteArray className, QString message) {
    Clear();
    kind_ = TROMessageKind::Exception;
    exceptionClass_ = std::move(className);
    exceptionMessage_ = std::move(message);
}

// Flags, name length and parameter count are checked now, so errors come from the call that caused
// them rather than from Finalize. The count stays below 0xFFFF because it is written as 16 bits.
// Duplicate names are kept, and Find returns the first match.
void TBinMessage::Write(QByteArray name, TROType type, const QVariant& value, std::uint8_t flags) {
    checkFlags(type, flags);
    if (name.isEmpty() || name.size() > 255) malformed(QStringLiteral("名称长度无效"));
    if (params_.size() >= 0xFFFF) malformed(QStringLiteral("参数过多"));
    TROParam p{std::move(name), type, flags, {}};
    // Normalise to the in-memory form that Load produces.
    switch (type) {
        case TROType::WideString:
        case TROType::String:
            p.Value = value.toString();
            break;
        case TROType::Integer:
            p.Value = value.toInt();
            break;
        case TROType::Double:
            if (flags & roDateTime)
                p.Value = QVariant::fromValue(VarToDateTime(value));
            else
                p.Value = value.toDouble();
            break;
        case TROType::Boolean:
            p.Value = value.toBool();
            break;
        case TROType::Variant:
            // Accepts exactly the values writeValue can encode for a Variant.
            if (!VarIsNullOrEmpty(value) && value.typeId() != QMetaType::QByteArray)
                malformed(QStringLiteral("Variant 参数只能是空值、Null 或数据包"));
            p.Value = value;
            break;
    }
    params_.push_back(std::move(p));
}

// Appends to out. With upToLastValue, the last parameter's name, type and flags are written but
// not its value, which the caller adds itself.
void TBinMessage::WriteBody(QByteArray& out, bool upToLastValue) const {
    TWriter body(std::move(out));
    body.u8(static_cast<std::uint8_t>(kind_));
    if (kind_ == TROMessageKind::Exception) {
        body.name(exceptionClass_.isEmpty() ? QByteArrayLiteral("Exception") : exceptionClass_);
        body.wide(exceptionMessage_);
    } else {
        if (kind_ == TROMessageKind::Request) {
            body.name(library_);
            body.name(interface_);
            body.name(method_);
        }
        body.u16(static_cast<std::uint16_t>(params_.size()));
        for (const TROParam& p : params_) {
            body.name(p.Name);
            body.u8(static_cast<std::uint8_t>(p.Type));
            body.u8(p.Flags);
            // The address comparison identifies the last element even when names repeat.
            if (upToLastValue && &p == &params_.back()) break;
            writeValue(body, p.Type, p.Flags, p.Value);
        }
    }
    out = std::move(body.data());
}

// The limit applies to the plain body, before any compression.
QByteArray TBinMessage::Frame(QByteArray body) const {
    if (static_cast<quint64>(body.size()) > MaxBodySize) malformed(QStringLiteral("长度超出上限"));
    const char header[kHeaderSize] = {kMagic[0],
                                      kMagic[1],
                                      kMagic[2],
                                      kMagic[3],
                                      static_cast<char>(kVersion),
                                      static_cast<char>(useCompression_ ? kFlagCompressed : 0)};
    // Put in front of the body, in place where it has the room.
    if (!useCompression_) return body.prepend(header, kHeaderSize);
    // deflateBody returns its output with kHeaderSize free bytes in front, which the memcpy fills.
    QByteArray out = deflateBody(body);
    std::memcpy(out.data(), header, kHeaderSize);
    return out;
}

// Leaves the message intact, so it can be finalised again.
QByteArray TBinMessage::Finalize() const {
    QByteArray body;
    WriteBody(body, false);
    return Frame(std::move(body));
}

// When the last parameter is a Variant packet held in an unshared buffer, the message is built
// around that buffer instead of copying the packet into a new body. Exception messages write no
// parameters, so they take the ordinary path.
QByteArray TBinMessage::FinalizeAndClear() {
    QByteArray out;
    QVariant* last = params_.empty() ? nullptr : &params_.back().Value;
    if (kind_ != TROMessageKind::Exception && last != nullptr &&
        params_.back().Type == TROType::Variant && last->typeId() == QMetaType::QByteArray) {
        auto& held = *static_cast<QByteArray*>(last->data());
        // The buffer is taken only when no other QByteArray shares it, and only when its size
        // would pass the check in TWriter::bytes.
        if (held.isDetached() && static_cast<quint64>(held.size()) <= MaxBodySize) {
            QByteArray packet = std::move(held);
            held = QByteArray();
            QByteArray head;
            WriteBody(head, true);
            TWriter tag(std::move(head));
            // The same tag and length that writeValue would write before a packet.
            tag.u8(static_cast<std::uint8_t>(TVariantTag::Packet));
            tag.u32(static_cast<std::uint32_t>(packet.size()));
            out = Frame(packet.prepend(tag.data()));
        }
    }
    // Frame always returns a non-null array, so a null out means the shortcut was not taken.
    if (out.isNull()) out = Finalize();
    Clear();
    return out;
}

void TBinMessage::Load(QByteArrayView bytes) {
    Load(bytes, MaxBodySize);
}

// The caller's limit can only tighten MaxBodySize. For a compressed body it applies to the
// announced plain size; otherwise it applies to the bytes after the header. A Load that throws can
// leave fields partly filled from the rejected message.
void TBinMessage::Load(QByteArrayView bytes, std::uint32_t maxBodySize) {
    Clear();
    maxBodySize = std::min(maxBodySize, MaxBodySize);
    if (bytes.size() < kHeaderSize) malformed(QStringLiteral("消息被截断"));
    if (std::memcmp(bytes.data(), kMagic, 4) != 0) malformed(QStringLiteral("标识错误"));
    if (static_cast<std::uint8_t>(bytes[4]) != kVersion) malformed(QStringLiteral("版本不支持"));
    const auto flags = static_cast<std::uint8_t>(bytes[5]);
    if ((flags & ~kFlagCompressed) != 0) malformed(QStringLiteral("消息标志无效"));

    const QByteArrayView rest = bytes.sliced(kHeaderSize);
    QByteArray inflated;
    QByteArrayView body = rest;
    if (flags & kFlagCompressed) {
        inflated = inflateBody(rest, maxBodySize);
        body = inflated;
    } else if (static_cast<quint64>(rest.size()) > maxBodySize) {
        malformed(QStringLiteral("长度超出上限"));
    }

    // The taking-over reader is used only for a buffer this function owns. An uncompressed body is
    // a view of the caller's bytes, so its values are copied.
    TReader r = inflated.isNull() ? TReader(body) : TReader(inflated, body);
    const std::uint8_t kind = r.u8();
    // Kinds 1 to 3; anything else is rejected before the cast.
    if (kind < 1 || kind > 3) malformed(QStringLiteral("消息种类无效"));
    kind_ = static_cast<TROMessageKind>(kind);
    if (kind_ == TROMessageKind::Exception) {
        exceptionClass_ = r.name();
        exceptionMessage_ = r.wide();
    } else {
        if (kind_ == TROMessageKind::Request) {
            library_ = r.name();
            interface_ = r.name();
            method_ = r.name();
        }
        const std::uint16_t count = r.u16();
        // Each parameter takes at least 4 bytes: don't reserve on a forged count.
        if (count > r.remaining() / 4) malformed(QStringLiteral("消息被截断"));
        params_.reserve(count);
        for (std::uint16_t i = 0; i < count; ++i) {
            TROParam p;
            p.Name = r.name();
            const std::uint8_t type = r.u8();
            if (!isTypeCode(type)) malformed(QStringLiteral("类型代码无效"));
            p.Type = static_cast<TROType>(type);
            p.Flags = r.u8();
            checkFlags(p.Type, p.Flags);
            p.Value = readValue(r, p.Type, p.Flags);
            params_.push_back(std::move(p));
        }
    }
    // Trailing bytes are an error, not ignored.
    if (!r.atEnd()) malformed(QStringLiteral("消息末尾有多余数据"));
    // Set only after the whole message has parsed.
    loadedCompressed_ = (flags & kFlagCompressed) != 0;
}

// A server exception becomes EROServerException carrying the class name; a Request is rejected.
void TBinMessage::LoadAnswer(QByteArrayView bytes) {
    Load(bytes);
    if (kind_ == TROMessageKind::Exception) {
        throw EROServerException(QStringLiteral("服务器返回错误：") + exceptionMessage_,
                                 exceptionClass_);
    }
    if (kind_ != TROMessageKind::Answer) malformed(QStringLiteral("不是应答消息"));
}

// A linear, case-insensitive search; with duplicate names the first one wins.
const TROParam* TBinMessage::Find(QByteArrayView name) const {
    for (const TROParam& p : params_) {
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0) return &p;
    }
    return nullptr;
}

// A missing parameter gives the type's empty value, but a present one with another type or
// date-time flag throws.
QVariant TBinMessage::Read(QByteArrayView name, TROType type, std::uint8_t flags) const {
    const TROParam* p = Find(name);
    if (!p) return EmptyROValue(type, flags);
    if (p->Type != type || (p->Flags & roDateTime) != (flags & roDateTime)) {
        malformed(QStringLiteral("参数“%1”的类型不符").arg(QString::fromLatin1(name)));
    }
    return p->Value;
}

}  // namespace yb
