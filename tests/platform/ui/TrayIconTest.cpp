#include "platform/ui/TrayIcon.h"

#include <QPixmap>

#include <gtest/gtest.h>

namespace yb {
namespace {

// A panel started after the program still gets the icon that was enabled before it came.
TEST(TrayIcon, AnIconEnabledBeforeTheNotificationAreaComesIsShownThere) {
    TTrayIcon icon;
    QPixmap frame(16, 16);
    frame.fill(Qt::blue);
    icon.SetIcons({QIcon(frame)});
    {
        const ScopedSystemTrayAvailable noArea(false);
        icon.SetEnabled(true);
        EXPECT_FALSE(icon.Shown());
    }
    const ScopedSystemTrayAvailable areaCame(true);
    EXPECT_TRUE(icon.Shown());
    icon.SetEnabled(false);
    EXPECT_FALSE(icon.Shown());
}

}  // namespace
}  // namespace yb
