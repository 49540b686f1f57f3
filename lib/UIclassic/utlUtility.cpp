/*
 * A dialog base that sets a 9 pt Chinese font when built, applies classic control styling at
 * polish time, runs every event through RunGuarded, and centres itself on its first show only;
 * TgaDialog also locks its size on each show.
 */
#include "lib/UIclassic/utlUtility.h"

#include "platform/ui/ClassicControls.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Screen.h"

#include <QShowEvent>

namespace yb {

TgaForm::TgaForm(QWidget* parent) : QDialog(parent) {
    SetChineseFont(*this, QStringLiteral("新宋体"), 9);
}

bool TgaForm::event(QEvent* e) {
    if (e->type() == QEvent::Polish) UseClassicControls(*this);
    bool handled = false;
    RunGuarded([&] { handled = QDialog::event(e); });
    return handled;
}

void TgaForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (placed_) return;
    placed_ = true;
    CentreOnScreen(*this);
}

TgaDialog::TgaDialog(QWidget* parent) : TgaForm(parent) {
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
}

void TgaDialog::showEvent(QShowEvent* e) {
    // The size is locked to the current one before the base show handling runs, so the user cannot
    // resize it, and this is applied again on every show.
    setFixedSize(size());
    TgaForm::showEvent(e);
}

}  // namespace yb
