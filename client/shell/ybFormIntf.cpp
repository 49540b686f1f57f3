#include "client/shell/ybFormIntf.h"

#include "client/shell/ybUtilsEx.h"
#include "platform/ui/Fonts.h"

#include <QEvent>
#include <QKeyEvent>

namespace yb {

namespace {

const QString kFormFontFamily = QStringLiteral("宋体");
constexpr int kFormFontSize = 9;

}  // namespace

void InstallYbExceptionHandler() {
    static const TExceptionHandlerRegistration registration =
        RegisterExceptionHandler<EYbException>(
            [](const EYbException& error) { ShowExceptionMessage(error); });
}

TYbExceptionForm::TYbExceptionForm(QWidget* parent) : QDialog(parent) {
    InstallYbExceptionHandler();
    SetChineseFont(*this, kFormFontFamily, kFormFontSize);
}

bool TYbExceptionForm::event(QEvent* e) {
    bool handled = false;
    RunGuarded([&] { handled = QDialog::event(e); });
    return handled;
}

TChildTabForm::TChildTabForm(QWidget* parent) : TYbExceptionForm(parent) {}

void TChildTabForm::SetTabForm(ITabForm* tabForm) {
    tabForm_ = tabForm;
}

void TChildTabForm::keyPressEvent(QKeyEvent* e) {
    if (isWindow()) {
        TYbExceptionForm::keyPressEvent(e);
    } else {
        QWidget::keyPressEvent(e);
    }
}

}  // namespace yb
