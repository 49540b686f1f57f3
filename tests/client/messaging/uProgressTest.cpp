/*
 * Tests the shared progress window that ShowProgress drives and ProgressWindow() returns, or null
 * once it is gone. The first test calls it from inside a modal dialog opened by ExecModal. It
 * checks that one window serves every call and that the active dialog stays disabled until the
 * position equals the maximum. The second test counts z-order change events to check that an
 * update raises the window only when another window of the application is active and the bar
 * moves.
 */
#include "client/messaging/uProgress.h"
#include "platform/ui/ModalHook.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace yb {
namespace {

TEST(ProgressWindow, DisablesTheActiveWindowUntilThePositionReachesTheMaximum) {
    QDialog owner;
    QStringList seen;
    // The hook runs while the dialog is modal, so the checks see the window over a live modal
    // loop. The window's title, maximum and position are collected into seen and compared after
    // ExecModal returns, since an ASSERT failing here only leaves the lambda.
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
        // Position 3 equals the maximum 3, which closes the window: ProgressWindow() turns null
        // and the dialog is enabled again.
        ShowProgress(QStringLiteral("正在校验手机号码..."), 3, 3);
        EXPECT_EQ(ProgressWindow(), nullptr);
        EXPECT_TRUE(dialog.isEnabled());
    });
    ExecModal(owner);
    EXPECT_EQ(seen, (QStringList{"正在校验手机号码...", "3", "1"}));
}

// Counts the window's raises: raising a window sends it a z-order change.
class TRaiseCounter : public QObject {
public:
    int Count = 0;

protected:
    // Only counts; it passes every event on as the base filter does, so the window behaves as if
    // unwatched.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ZOrderChange) ++Count;
        return QObject::eventFilter(watched, event);
    }
};

TEST(ProgressWindow, RaisesItselfOnlyWhenAnotherWindowIsOverIt) {
    const QString caption = QStringLiteral("正在导入...");
    QWidget owner;
    owner.show();
    QApplication::setActiveWindow(&owner);
    ShowProgress(caption, 100, 0);
    TfrmProgress* progress = ProgressWindow();
    ASSERT_NE(progress, nullptr);
    TRaiseCounter raises;
    progress->installEventFilter(&raises);
    QApplication::setActiveWindow(progress);

    // A new maximum always redraws the bar: each call below moves it.
    for (int maximum = 101; maximum <= 110; ++maximum)
        ShowProgress(caption, maximum, 1);
    EXPECT_EQ(raises.Count, 0) << "on top already";

    QWidget other;
    other.show();
    QApplication::setActiveWindow(&other);
    ShowProgress(caption, 120, 1);
    EXPECT_EQ(raises.Count, 1) << "covered by another window of ours";
    // On a display server the activation arrives some time later.
    EXPECT_TRUE(QTest::qWaitForWindowActive(progress)) << "brought back to the front";

    // The other window is active again, but maximum 120 and position 1 repeat the last call, so
    // the bar stays put and no raise is expected.
    QApplication::setActiveWindow(&other);
    ShowProgress(caption, 120, 1);
    EXPECT_EQ(raises.Count, 1) << "the bar did not move";

    ShowProgress(caption, 120, 120);
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_TRUE(owner.isEnabled());
}

}  // namespace
}  // namespace yb
