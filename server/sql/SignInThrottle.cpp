#include "server/sql/SignInThrottle.h"

#include "platform/win/Clock.h"

namespace yb {

namespace {
// Keys kept at most: guesses at many keys can't grow the table without bound.
constexpr qsizetype MaxKeys = 10'000;
}  // namespace

TSignInThrottle::TSignInThrottle() : clock_([] { return Now(); }) {}

void TSignInThrottle::SetClock(std::function<TDateTime()> clock) {
    std::lock_guard lock(mutex_);
    clock_ = std::move(clock);
}

QList<double>& TSignInThrottle::Recent(const QString& key, double now) {
    QList<double>& times = failures_[key];
    times.removeIf([now](double at) { return now - at > FailureWindow; });
    return times;
}

void TSignInThrottle::Admit(const QString& key) {
    std::lock_guard lock(mutex_);
    if (!failures_.contains(key)) return;
    const double now = clock_().Value;
    const QList<double>& times = Recent(key, now);
    if (times.size() >= MaxFailures && now - times.last() < LockTime)
        throw ESignInRefused(QStringLiteral("尝试次数过多，请稍后再试！"));
}

void TSignInThrottle::Failed(const QString& key) {
    std::lock_guard lock(mutex_);
    const double now = clock_().Value;
    if (failures_.size() >= MaxKeys && !failures_.contains(key)) {
        // Drop the keys whose failures have all left the window; failing that, start over.
        failures_.removeIf([now](const auto& entry) {
            return entry.value().isEmpty() || now - entry.value().last() > FailureWindow;
        });
        if (failures_.size() >= MaxKeys) failures_.clear();
    }
    Recent(key, now).append(now);
}

void TSignInThrottle::Succeeded(const QString& key) {
    std::lock_guard lock(mutex_);
    failures_.remove(key);
}

}  // namespace yb
