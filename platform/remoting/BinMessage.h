#pragma once

// The relay's binary message: one request or one answer, optionally zlib-compressed.
// The byte layout is documented in docs/relay-wire-format.md.

#include "platform/win/SysUtils.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <vector>

namespace yb {

// Type codes as written on the wire.
enum class TROType : std::uint8_t {
    WideString = 1,  // UTF-16 text
    String = 2,      // 8-bit text, GBK bytes
    Integer = 3,     // 32-bit signed
    Double = 4,      // 64-bit IEEE
    Boolean = 5,
    Variant = 6,  // Empty, Null or a data packet (bytes)
};

// Parameter flags.
inline constexpr std::uint8_t roDateTime = 0x01;  // a Double that holds a TDateTime

enum class TROMessageKind : std::uint8_t { Request = 1, Answer = 2, Exception = 3 };

// In memory a value is a QVariant: QString for both text types, int, double, TDateTime for
// a Double with the date-time flag, bool, and for a Variant an invalid QVariant (Empty),
// VarNull() (Null) or a QByteArray (packet).
struct TROParam {
    QByteArray Name;
    TROType Type = TROType::Variant;
    std::uint8_t Flags = 0;
    QVariant Value;
};

// A message that can't be read or written: bad magic, truncated, oversized, wrong type.
YB_DECLARE_EXCEPTION(EROMessageError, Exception);

// An exception raised by the server and carried back in the answer.
class EROServerException : public Exception {
public:
    EROServerException(QString message, QByteArray serverClassName);
    const char* ClassName() const noexcept override { return "EROServerException"; }
    const QByteArray& ServerClassName() const { return serverClassName_; }

private:
    QByteArray serverClassName_;
};

class TBinMessage {
public:
    // Bodies larger than this (plain) are refused on either side.
    static constexpr std::uint32_t MaxBodySize = 256u * 1024u * 1024u;

    bool UseCompression() const { return useCompression_; }
    void SetUseCompression(bool value) { useCompression_ = value; }

    void InitializeRequest(QByteArray library, QByteArray interfaceName, QByteArray method);
    void InitializeAnswer();
    void InitializeException(QByteArray className, QString message);

    // Adds a parameter; the value must suit the type (see TROParam).
    void Write(QByteArray name, TROType type, const QVariant& value, std::uint8_t flags = 0);

    // The encoded message (compressed when UseCompression is set).
    QByteArray Finalize() const;
    // The same bytes, then Clear(): a data packet that ends the message and is held by the
    // message alone gets the bytes before it put in front of it, instead of being copied
    // behind them.
    QByteArray FinalizeAndClear();

    // Replaces the content with the decoded bytes; raises EROMessageError when malformed.
    // Compressed and plain bodies are both accepted.
    void Load(QByteArrayView bytes);
    // The same with a lower limit for the plain body (a server's request limit).
    void Load(QByteArrayView bytes, std::uint32_t maxBodySize);
    // Load, then raise EROServerException ("服务器返回错误：<text>") for an exception answer.
    void LoadAnswer(QByteArrayView bytes);

    // Value of a parameter by name (names compare without ASCII case). A parameter that is
    // not there reads as the empty value of its type; one of another type raises.
    QVariant Read(QByteArrayView name, TROType type, std::uint8_t flags = 0) const;
    const TROParam* Find(QByteArrayView name) const;

    TROMessageKind Kind() const { return kind_; }
    const QByteArray& Library() const { return library_; }
    const QByteArray& InterfaceName() const { return interface_; }
    const QByteArray& Method() const { return method_; }
    const std::vector<TROParam>& Params() const { return params_; }
    const QByteArray& ExceptionClass() const { return exceptionClass_; }
    const QString& ExceptionMessage() const { return exceptionMessage_; }
    // True when the last Load read a compressed body.
    bool LoadedCompressed() const { return loadedCompressed_; }

    // Drops the content (the stream of the last call).
    void Clear();

private:
    // The body up to the value of the last parameter, or the whole body.
    void WriteBody(QByteArray& out, bool upToLastValue) const;
    QByteArray Frame(QByteArray body) const;

    bool useCompression_ = false;
    bool loadedCompressed_ = false;
    TROMessageKind kind_ = TROMessageKind::Request;
    QByteArray library_;
    QByteArray interface_;
    QByteArray method_;
    std::vector<TROParam> params_;
    QByteArray exceptionClass_;
    QString exceptionMessage_;
};

// The empty value of a type: "" for texts, 0, 0.0 (day 0 with the date-time flag), False,
// Empty for a Variant.
QVariant EmptyROValue(TROType type, std::uint8_t flags = 0);

}  // namespace yb
