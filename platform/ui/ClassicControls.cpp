#include "platform/ui/ClassicControls.h"

#include "platform/ui/FocusedWheel.h"
#include "platform/ui/KeyPress.h"
#include "platform/ui/TimeEdit.h"

#include <QLineEdit>

namespace yb {

void UseClassicControls(QWidget& window) {
    UseDialogKeys(window);
    SelectSectionsOnClick(window);
    MaskPasswordsWithStars(window);
    UseFocusedWheel();
}

void MaskPasswordsWithStars(QWidget& window) {
    for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
        if (edit->echoMode() != QLineEdit::Password &&
            edit->echoMode() != QLineEdit::PasswordEchoOnEdit)
            continue;
        // A style sheet of its own adds the character to the edit's style, whichever it is.
        if (!edit->styleSheet().contains(QStringLiteral("lineedit-password-character")))
            edit->setStyleSheet(edit->styleSheet() +
                                QStringLiteral(" QLineEdit { lineedit-password-character: 42; }"));
    }
}

}  // namespace yb
