/*
 * Implements the form base of the kit. Each TYbExceptionForm registers the EYbException box, sets
 * its font, runs every event under the guard and decides which Escape and Enter presses reach
 * QDialog; TChildTabForm only keeps the tab dialog it is given.
 */
#include "client/shell/ybFormIntf.h"

#include "client/shell/ybUtilsEx.h"
#include "platform/ui/ClassicControls.h"
#include "platform/ui/Fonts.h"

#include <QEvent>
#include <QKeyEvent>

namespace yb {

namespace {

const QString kFormFontFamily = QStringLiteral("宋体");
constexpr int kFormFontSize = 9;

}  // namespace

void InstallYbExceptionHandler() {
    // A function-local static, so the registration runs on the first call only and later forms
    // reuse it.
    static const TExceptionHandlerRegistration registration =
        RegisterExceptionHandler<EYbException>(
            [](const EYbException& error) { ShowExceptionMessage(error); });
}

TYbExceptionForm::TYbExceptionForm(QWidget* parent) : QDialog(parent) {
    InstallYbExceptionHandler();
    SetChineseFont(*this, kFormFontFamily, kFormFontSize);
}

bool TYbExceptionForm::event(QEvent* e) {
    if (e->type() == QEvent::Polish) UseClassicControls(*this);
    bool handled = false;
    RunGuarded([&] { handled = QDialog::event(e); });
    return handled;
}

void TYbExceptionForm::keyPressEvent(QKeyEvent* e) {
    // Embedded as a page, Escape and Enter belong to the window around it: the page must
    // neither close itself nor press its buttons.
    if (isWindow()) {
        if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && !escapeCloses_) {
            e->accept();
            return;
        }
        QDialog::keyPressEvent(e);
    } else {
        // QWidget's handler skips QDialog's and ignores the key, so an embedded page neither
        // closes nor presses a default button, and the key goes on to its parent.
        QWidget::keyPressEvent(e);
    }
}

TChildTabForm::TChildTabForm(QWidget* parent) : TYbExceptionForm(parent) {}

void TChildTabForm::SetTabForm(ITabForm* tabForm) {
    tabForm_ = tabForm;
}

}  // namespace yb
