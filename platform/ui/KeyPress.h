#pragma once

// The key-press event of an edit control: every typed character reaches the handler before
// the control (Enter #13, Backspace #8, Ctrl+C #3, Ctrl+V #22, Ctrl+X #24); a key the
// handler sets to QChar(0) is dropped. Keys that type nothing (arrows, Delete) pass by.
//
//   SetOnKeyPress(*edtMobile, [](QChar& key) { if (!key.isDigit()) key = QChar(0); });

#include <QChar>

#include <functional>

class QWidget;

namespace yb {

using TKeyPressEvent = std::function<void(QChar& key)>;

// The handler runs under the guard; it lives as long as the control.
void SetOnKeyPress(QWidget& control, TKeyPressEvent handler);

// Enter in `from` moves the focus to `to` and goes no further (the form's default button
// doesn't see it).
void SetEnterMovesFocus(QWidget& from, QWidget& to);

}  // namespace yb
