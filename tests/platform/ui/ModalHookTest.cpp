#include "platform/ui/ModalHook.h"

#include <QDialog>
#include <QLineEdit>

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

}  // namespace
}  // namespace yb
