#pragma once

// The user's texts for failed network calls.

#include "platform/win/SysUtils.h"

#include <QString>

namespace yb {

// Which numbered rule a transport failure falls under; anything that is no transport
// failure (a server exception, a local fault) is `Other`, whatever numbers its text holds.
enum class TNetErrorRule {
    HostNotFound,    // "11001" (and "11004" where no IPv4 address counts as not found)
    Refused,         // "10061"
    ConnectTimeout,  // "10060" or EIdConnectTimeout
    Reset,           // "10054"
    ReadTimeout,     // EIdReadTimeout
    FileNotFound,    // "HTTP/1.1 404 "
    Other,
};

TNetErrorRule NetErrorRule(const Exception& e, bool noAddressIsNotFound);

// The network hint that names the host: "，请检查网络连接是否正常、远程服务器<host>是否开启".
QString LanHint(const QString& host);
// The text of a rule (the exception's own text for `Other`).
QString NetErrorText(const Exception& e, TNetErrorRule rule, const QString& host, int port,
                     const QString& netHint, int readTimeout, int connectTimeout);

// The translated text of a failed call to host:port (time-outs in milliseconds). The first
// four rules also set the network error flag.
QString TranslateNetError(const Exception& e, const QString& host, int port, int readTimeout,
                          int connectTimeout);

// The network error flag, cleared when taken.
bool TakeNetworkErrorFlag();

}  // namespace yb
