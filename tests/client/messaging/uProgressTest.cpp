#include "client/messaging/uProgress.h"
#include "platform/ui/ModalHook.h"

#include <QDialog>

#include <gtest/gtest.h>

namespace yb {
namespace {

TEST(ProgressWindow, DisablesTheActiveWindowUntilThePositionReachesTheMaximum) {
    QDialog owner;
    QStringList seen;
    const ScopedModalHook hook([&](QDialog& dialog) {
        ShowProgress(QStringLiteral("正在校验手机号码..."), 3, 1);
        TfrmProgress* progress = ProgressWindow();
        ASSERT_NE(progress, nullptr);
        seen << progress->windowTitle() << QString::number(progress->Maximum())
             << QString::number(progress->Position());
        EXPECT_TRUE(progress->isVisible());
        EXPECT_FALSE(dialog.isEnabled());
        ShowProgress(QStringLiteral("正在校验手机号码..."), 3, 2);
        EXPECT_EQ(ProgressWindow(), progress) << "one window for the whole loop";
        EXPECT_EQ(progress->Position(), 2);
        ShowProgress(QStringLiteral("正在校验手机号码..."), 3, 3);
        EXPECT_EQ(ProgressWindow(), nullptr);
        EXPECT_TRUE(dialog.isEnabled());
    });
    ExecModal(owner);
    EXPECT_EQ(seen, (QStringList{"正在校验手机号码...", "3", "1"}));
}

}  // namespace
}  // namespace yb
