/*
 * Tests ExecModal together with ScopedModalHook. The hook receives the dialog after exec has
 * already shown it, so it can fill in fields and accept. A dialog the hook leaves open comes back
 * as Rejected. After a dialog owned by one window closes, focus returns to whichever window was
 * active before it opened.
 */
#include "platform/ui/ModalHook.h"

#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace yb {
namespace {

TEST(ModalHook, HookActsInsideExec) {
    QDialog dialog;
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("edtName"));
    bool wasVisible = false;
    const ScopedModalHook hook([&](QDialog& shown) {
        wasVisible = shown.isVisible();
        // findChild returns null when no child has this name; the edit was given this name above,
        // so the pointer is valid here.
        shown.findChild<QLineEdit*>(QStringLiteral("edtName"))->setText(QStringLiteral("张三"));
        shown.accept();
    });
    EXPECT_EQ(ExecModal(dialog), QDialog::Accepted);
    EXPECT_TRUE(wasVisible);
    EXPECT_EQ(edit->text(), u"张三");
}

TEST(ModalHook, DialogLeftOpenByTheHookIsRejected) {
    QDialog dialog;
    const ScopedModalHook hook([](QDialog&) {});
    EXPECT_EQ(ExecModal(dialog), QDialog::Rejected);
}

// A dialog owned by one window but opened from another gives the focus back to the window
// the user worked in.
TEST(ModalHook, TheWindowActiveBeforeIsActiveAgain) {
    QWidget owner;
    QWidget working;
    owner.show();
    working.show();
    working.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&working));
    // Owned by owner while working is the active window: this is the mismatch the test is about.
    QDialog dialog(&owner);
    const ScopedModalHook hook([](QDialog& shown) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
        shown.accept();
    });
    ExecModal(dialog);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&working));
}

}  // namespace
}  // namespace yb
