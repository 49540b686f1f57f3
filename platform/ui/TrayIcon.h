#pragma once

#include "platform/win/ScopedOverride.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QSystemTrayIcon;

namespace yb {

// The notification-area icon: a list of frames, the frame shown, an animation that steps
// through the frames, a hint, a popup menu and click events. It keeps its own state, so it
// works the same where the desktop has no notification area; where it has one, the enabled
// icon is shown there.
class TTrayIcon : public QObject {
public:
    explicit TTrayIcon(QObject* owner = nullptr);
    ~TTrayIcon() override;

    const QList<QIcon>& Icons() const { return icons_; }
    void SetIcons(QList<QIcon> icons);
    int IconIndex() const { return iconIndex_; }
    void SetIconIndex(int index);

    // Animation interval in milliseconds.
    int Interval() const { return timer_.interval(); }
    void SetInterval(int milliseconds);
    bool Animate() const { return animate_; }
    void SetAnimate(bool animate);
    // One animation step: the next frame, after the last the first.
    void NextFrame();

    // An enabled icon is present in the notification area.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // The icon is really in the desktop's notification area, so the user can click it.
    bool Shown() const;
    const QString& Hint() const { return hint_; }
    void SetHint(const QString& hint);
    QMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(QMenu* menu);  // not owned

    // Left-button press and double-click.
    std::function<void()> OnMouseDown;
    std::function<void()> OnDblClick;
    void Click();
    void DoubleClick();

    // Takes the icon out of the notification area (the session ends); its state stays.
    void Remove();

private:
    void sync();

    QList<QIcon> icons_;
    int iconIndex_ = 0;
    bool animate_ = false;
    bool enabled_ = false;
    QString hint_;
    QMenu* popupMenu_ = nullptr;
    QTimer timer_;
    std::unique_ptr<QSystemTrayIcon> tray_;
};

// Whether the desktop has a notification area (QSystemTrayIcon::isSystemTrayAvailable).
// Tests fix it with the guard below.
bool SystemTrayAvailable();

class ScopedSystemTrayAvailable : public TScopedOverride<std::optional<bool>> {
public:
    explicit ScopedSystemTrayAvailable(bool available);
};

}  // namespace yb
