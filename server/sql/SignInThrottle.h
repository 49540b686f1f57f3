#pragma once

// The throttle that slows password guessing. SqlEngine keeps one for the account methods' sign-ins
// and the query databases' user checks.

#include "platform/win/DateTime.h"
#include "platform/win/SysUtils.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <mutex>

namespace yb {

// A sign-in refused because of too many failures: "尝试次数过多，请稍后再试！".
YB_DECLARE_EXCEPTION(ESignInRefused, Exception);

// Slows password guessing: after MaxFailures failed sign-ins for one key (a mobile, an
// account, an ERP user) within FailureWindow, further attempts for that key are refused
// until LockTime after the last failure; the refusal checks no password. A success clears
// the key. Times come from the clock (the server's, which tests can fix).
class TSignInThrottle {
public:
    static constexpr int MaxFailures = 5;
    static constexpr double FailureWindow = 10.0 / (24 * 60);  // days
    static constexpr double LockTime = 60.0 / (24 * 60 * 60);  // days

    TSignInThrottle();
    void SetClock(std::function<TDateTime()> clock);

    // Raises ESignInRefused while the key is locked.
    void Admit(const QString& key);
    void Failed(const QString& key);
    void Succeeded(const QString& key);

private:
    // The failures of the key within the window, oldest first (lock held).
    QList<double>& Recent(const QString& key, double now);

    std::mutex mutex_;
    std::function<TDateTime()> clock_;
    QHash<QString, QList<double>> failures_;
};

}  // namespace yb
