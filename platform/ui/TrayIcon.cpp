#include "platform/ui/TrayIcon.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace yb {

namespace {
std::optional<bool>& trayAvailableOverride() {
    static std::optional<bool> instance;
    return instance;
}
}  // namespace

bool SystemTrayAvailable() {
    if (const auto& available = trayAvailableOverride()) return *available;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

ScopedSystemTrayAvailable::ScopedSystemTrayAvailable(bool available)
    : TScopedOverride(trayAvailableOverride(), available) {}

TTrayIcon::TTrayIcon(QObject* owner) : QObject(owner) {
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, [this] { NextFrame(); });
}

TTrayIcon::~TTrayIcon() = default;

void TTrayIcon::SetIcons(QList<QIcon> icons) {
    icons_ = std::move(icons);
    sync();
}

void TTrayIcon::SetIconIndex(int index) {
    iconIndex_ = index;
    sync();
}

void TTrayIcon::SetInterval(int milliseconds) {
    timer_.setInterval(milliseconds);
}

void TTrayIcon::SetAnimate(bool animate) {
    animate_ = animate;
    if (animate_ && enabled_)
        timer_.start();
    else
        timer_.stop();
}

void TTrayIcon::NextFrame() {
    if (icons_.isEmpty()) return;
    SetIconIndex(iconIndex_ + 1 < icons_.size() ? iconIndex_ + 1 : 0);
}

void TTrayIcon::SetEnabled(bool enabled) {
    enabled_ = enabled;
    SetAnimate(animate_);
    sync();
}

// The desktop's icon stays "visible" when the notification area goes away, so the area is
// asked again.
bool TTrayIcon::Shown() const {
    return tray_ && tray_->isVisible() && SystemTrayAvailable();
}

void TTrayIcon::SetHint(const QString& hint) {
    hint_ = hint;
    sync();
}

void TTrayIcon::SetPopupMenu(QMenu* menu) {
    popupMenu_ = menu;
    sync();
}

void TTrayIcon::Click() {
    if (OnMouseDown) OnMouseDown();
}

void TTrayIcon::DoubleClick() {
    if (OnDblClick) OnDblClick();
}

void TTrayIcon::Remove() {
    tray_.reset();
}

// Mirrors the state into the desktop's icon. The icon is made also while the desktop has no
// notification area: it goes there once one comes (a panel started after the program).
void TTrayIcon::sync() {
    if (!enabled_) {
        if (tray_) tray_->hide();
        return;
    }
    if (!tray_) {
        tray_ = std::make_unique<QSystemTrayIcon>();
        connect(tray_.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    if (reason == QSystemTrayIcon::Trigger) Click();
                    if (reason == QSystemTrayIcon::DoubleClick) DoubleClick();
                });
    }
    if (iconIndex_ >= 0 && iconIndex_ < icons_.size()) tray_->setIcon(icons_.at(iconIndex_));
    tray_->setToolTip(hint_);
    tray_->setContextMenu(popupMenu_);
    tray_->show();
}

}  // namespace yb
