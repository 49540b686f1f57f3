#pragma once

// The key-press event of an edit control: every typed character reaches the handler before
// the control (Enter #13, Backspace #8, Ctrl+C #3, Ctrl+V #22, Ctrl+X #24); a key the
// handler sets to QChar(0) is dropped. Keys that type nothing (arrows, Delete) pass by, and so
// do the dialog keys: Escape in a dialog, and Enter in a dialog with a default button.
//
//   SetOnKeyPress(*edtMobile, [](QChar& key) { if (!key.isDigit()) key = QChar(0); });

#include <QChar>

#include <functional>

class QKeyEvent;
class QWidget;

namespace yb {

using TKeyPressEvent = std::function<void(QChar& key)>;

// The handler runs under the guard; it lives as long as the control.
void SetOnKeyPress(QWidget& control, TKeyPressEvent handler);

// Escape in a dialog, and Enter in a dialog with a default button: the dialog window acts on
// them before a field's key-press handler could swallow them, so that a digit-only field
// blocks neither the default button nor cancelling.
bool IsDialogKey(const QWidget& control, QChar key);

// The keys of a window's buttons and memos as the class library has them: Enter clicks the
// focused button, and from anywhere else only a button made the default answers it (left
// alone, Qt would make the first button of a dialog without a default the default, and Enter
// in any field would press it); Tab in a memo moves the focus on instead of typing a tab. A
// window calls it once its controls exist (its polish); buttons made default stay as they are.
void UseDialogKeys(QWidget& window);

// Tab, Delete, Enter and Escape: keys that type no character although a keyboard gives them a
// control character as their text. A field's own character filter lets them pass.
bool TypesNoCharacter(const QKeyEvent& event);

// Enter in `from` moves the focus to `to` and goes no further (the form's default button
// doesn't see it).
void SetEnterMovesFocus(QWidget& from, QWidget& to);

}  // namespace yb
