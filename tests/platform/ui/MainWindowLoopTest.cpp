/*
 * Tests that ExecMainWindow shows the window it is given and runs the ScopedMainWindowHook
 * callback on it while it is visible. It returns only once the window has closed, and by then the
 * window has been deleted, which the QPointer going null shows. A window the hook leaves open is
 * still closed and deleted. A window that ignores its close event keeps the loop running until it
 * accepts one. The last test checks TWebBrowser: it has no context menu, it hands clicked links to
 * the ScopedShellOpener callback, and navigating to about:blank empties it.
 */
#include "platform/ui/MainWindowLoop.h"

#include "platform/ui/ShellOpen.h"
#include "platform/ui/WebBrowser.h"

#include <QCloseEvent>
#include <QMainWindow>
#include <QPointer>

#include <gtest/gtest.h>

namespace yb {
namespace {

// A window that refuses to close until told.
class TStubborn : public QMainWindow {
public:
    // closeEvent accepts only while this is set, so the hook must set it before the window can
    // close and the loop can end.
    bool mayClose = false;

protected:
    void closeEvent(QCloseEvent* event) override {
        if (mayClose)
            event->accept();
        else
            event->ignore();
    }
};

TEST(MainWindowLoop, RunsUntilTheWindowClosesAndDeletesIt) {
    QPointer<QWidget> seen;
    bool wasVisible = false;
    const ScopedMainWindowHook hook([&](QWidget& window) {
        seen = &window;
        wasVisible = window.isVisible();
        window.close();
    });
    ExecMainWindow(std::make_unique<QMainWindow>());
    EXPECT_TRUE(wasVisible);
    EXPECT_TRUE(seen.isNull()) << "deleted once closed";
}

TEST(MainWindowLoop, AWindowLeftOpenIsClosedAfterTheHook) {
    QPointer<QWidget> seen;
    const ScopedMainWindowHook hook([&](QWidget& window) { seen = &window; });
    ExecMainWindow(std::make_unique<QMainWindow>());
    EXPECT_TRUE(seen.isNull());
}

TEST(MainWindowLoop, ARefusingWindowGoesWithTheLoopWhenItFinallyCloses) {
    QPointer<QWidget> seen;
    const ScopedMainWindowHook hook([&](QWidget& window) {
        seen = &window;
        // Casting to a reference throws std::bad_cast if the window is not a TStubborn; the window
        // given below is one.
        auto& stubborn = dynamic_cast<TStubborn&>(window);
        window.close();
        // The ignored close leaves the window showing. Setting mayClose afterwards lets the close
        // that follows the hook, as in the previous test, succeed this time.
        EXPECT_TRUE(window.isVisible());
        stubborn.mayClose = true;
    });
    ExecMainWindow(std::make_unique<TStubborn>());
    EXPECT_TRUE(seen.isNull());
}

TEST(WebBrowser, BlankPageLinksAndNoContextMenu) {
    TWebBrowser browser;
    EXPECT_FALSE(browser.HasDocument());
    EXPECT_EQ(browser.contextMenuPolicy(), Qt::NoContextMenu);
    browser.LoadHtml(
        QStringLiteral("<html><body><a href=\"http://www.a.com\">a</a></body></html>"));
    // HTML loaded directly has no address of its own, so the location stays about:blank.
    EXPECT_EQ(browser.LocationURL(), "about:blank");
    EXPECT_TRUE(browser.toPlainText().contains(u'a'));

    std::vector<TShellOpenRequest> opened;
    const ScopedShellOpener opener([&](const TShellOpenRequest& request) {
        opened.push_back(request);
        return true;
    });
    // Emitting the signal directly stands in for a click. The opener records the request and
    // returns true.
    emit browser.anchorClicked(QUrl(QStringLiteral("http://www.a.com")));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].File, "http://www.a.com");

    browser.SetZoom(0);
    EXPECT_EQ(browser.Zoom(), 0);
    browser.Navigate(QStringLiteral("about:blank"));
    EXPECT_TRUE(browser.toPlainText().isEmpty());
    EXPECT_TRUE(browser.Html().isEmpty());
}

}  // namespace
}  // namespace yb
