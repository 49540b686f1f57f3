#pragma once

// The transport under the relay proxy and the failures it reports.

#include "platform/win/SysUtils.h"

#include <QByteArray>
#include <QString>

namespace yb {

// What went wrong on the way; the exception's class and text follow from it so that the
// relay client's error translation can word it.
enum class TTransportFailure {
    HostNotFound,       // "Socket Error # 11001"
    ConnectionRefused,  // "Socket Error # 10061"
    ConnectTimeout,     // EIdConnectTimeout
    ConnectionReset,    // "Socket Error # 10054"
    ReadTimeout,        // EIdReadTimeout
    HttpStatus,         // EIdHTTPProtocolException, text = the status line
    Other,
};

class ETransportError : public Exception {
public:
    ETransportError(TTransportFailure kind, QString message)
        : Exception(std::move(message)), kind_(kind) {}
    const char* ClassName() const noexcept override { return "ETransportError"; }
    TTransportFailure Kind() const { return kind_; }

private:
    TTransportFailure kind_;
};

// NOLINTBEGIN(bugprone-macro-parentheses): the argument is a class name
#define YB_DECLARE_TRANSPORT_ERROR(Name)                                  \
    class Name : public ETransportError {                                 \
    public:                                                               \
        using ETransportError::ETransportError;                           \
        const char* ClassName() const noexcept override { return #Name; } \
    }
// NOLINTEND(bugprone-macro-parentheses)

YB_DECLARE_TRANSPORT_ERROR(EIdSocketError);
YB_DECLARE_TRANSPORT_ERROR(EIdConnectTimeout);
YB_DECLARE_TRANSPORT_ERROR(EIdReadTimeout);

class EIdHTTPProtocolException : public ETransportError {
public:
    EIdHTTPProtocolException(int errorCode, QString statusLine)
        : ETransportError(TTransportFailure::HttpStatus, std::move(statusLine)),
          errorCode_(errorCode) {}
    const char* ClassName() const noexcept override { return "EIdHTTPProtocolException"; }
    int ErrorCode() const { return errorCode_; }

private:
    int errorCode_;
};

// Carries one encoded request to the server and returns the encoded answer; failures are
// raised as ETransportError.
class ITransportChannel {
public:
    virtual ~ITransportChannel() = default;

    virtual QByteArray Dispatch(const QByteArray& request) = 0;

    virtual QString TargetUrl() const = 0;
    virtual void SetTargetUrl(const QString& url) = 0;
    // Milliseconds.
    virtual int ConnectTimeout() const = 0;
    virtual void SetConnectTimeout(int msecs) = 0;
    virtual int ReadTimeout() const = 0;
    virtual void SetReadTimeout(int msecs) = 0;
};

}  // namespace yb
