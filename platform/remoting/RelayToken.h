#pragma once

#include <QByteArray>
#include <QString>

namespace yb {

// The header that carries the server's token on every request.
inline constexpr const char* RelayTokenHeader = "X-Yb-Token";

// The file in the user's runtime folder that holds the token of the server on `port`
// (owner only): only processes of that user can read it, so only they can call the server.
QString RelayTokenFile(int port);

// A fresh random token (64 hex digits), written to RelayTokenFile(port), replacing an old
// file atomically. Raises Exception when the file can't be written.
QByteArray CreateRelayToken(int port);

// The token of the server on `port`; empty when there is no readable file.
QByteArray ReadRelayToken(int port);

// The token of the server on one port, read again only when its file has changed (one stat
// per call instead of finding, opening and reading the file).
class TRelayTokenCache {
public:
    // Empty when there is no readable file.
    QByteArray Token(int port);

private:
    int port_ = 0;
    QByteArray path_;  // of port_'s file, found again when the file is gone
    QByteArray token_;
    // The file the token came from: a rewritten file is a new file (renamed over the old).
    struct TIdentity {
        unsigned long long Device = 0, Inode = 0;
        long long Size = 0, ChangedSec = 0, ChangedNsec = 0;
        bool operator==(const TIdentity&) const = default;
    } identity_;
};

// Whether `given` is `token` (time independent of where they differ); an empty token
// matches nothing.
bool RelayTokenMatches(const QByteArray& token, const QByteArray& given);

}  // namespace yb
