#pragma once

#include <QString>

namespace yb {

// Named mutexes of the system as advisory file locks in the user's runtime folder
// (YB_RUNTIME_DIR when set, else the XDG runtime folder). The lock goes with the process:
// a crashed holder leaves nothing behind.
class TNamedMutex {
public:
    // Takes the named lock; Acquired() tells whether it was free.
    explicit TNamedMutex(const QString& name);
    ~TNamedMutex();
    TNamedMutex(const TNamedMutex&) = delete;
    TNamedMutex& operator=(const TNamedMutex&) = delete;

    bool Acquired() const { return fd_ >= 0; }
    // The errno of opening the lock file when that failed; 0 when the lock was free or held.
    int OpenError() const { return openError_; }

    // True when some process holds the named lock.
    static bool Exists(const QString& name);
    static QString LockFile(const QString& name);

private:
    int fd_ = -1;
    int openError_ = 0;
};

}  // namespace yb
