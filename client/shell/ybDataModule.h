#pragma once

// Resources shared by the commands: the frames of the docked mode's tray icon.

#include <QIcon>
#include <QList>
#include <QObject>

namespace yb {

class TdmCommon : public QObject {
public:
    explicit TdmCommon(QObject* owner = nullptr);

    // The tray icon's frames: the resting icon first, then the one it blinks to.
    QList<QIcon> imlTrayIcon;
};

// The module, created on first use and owned by the application object.
TdmCommon& GetCommonModule();

}  // namespace yb
