#pragma once

// The controls of a window made to behave as the class library's do. A window calls
// UseClassicControls once its controls exist (its polish):
//   - the keys of its buttons and memos (UseDialogKeys);
//   - lists and trees that act on double clicks of the left button only (LeftDoubleClicksOnly);
//   - date and time edits that take digits typed after a click (SelectSectionsOnClick);
//   - password fields that show "*" for each character;
//   - line edits whose length limit never keeps half an emoji (KeepWholeCharacters);
//   - line edits that take a pasted text up to its first line break (KeepOneLine);
//   - combo boxes, spin boxes and date and time edits that take the wheel only when focused
//     (UseFocusedWheel, for every window of the application).

class QLineEdit;
class QString;
class QWidget;

namespace yb {

void UseClassicControls(QWidget& window);

// Item views of the window (lists, trees) take double clicks of the left button only: a view
// reports any button's double click, a classic list or tree the left one's.
void LeftDoubleClicksOnly(QWidget& window);

// Password fields of the window show "*" for each character instead of the style's dot.
void MaskPasswordsWithStars(QWidget& window);

// Line edits of the window with a length limit drop the half of an emoji that the limit cut
// off (the limit counts UTF-16 units): the field, and what is saved from it, hold only whole
// characters.
void KeepWholeCharacters(QWidget& window);

// Line edits of the window take what the user pastes or drops up to its first line break, as
// a classic single-line edit does: a cell copied from a spreadsheet ends in a line break that
// the field would otherwise show as nothing and save. A text the program sets is left whole.
void KeepOneLine(QWidget& window);

// Puts a text the program sets into the edit whole. A classic edit's length limit binds only
// what the user types, while Qt's cuts any text set; the limit grows to a longer text, so that
// the user may shorten it but not add to it.
void SetTextWhole(QLineEdit& edit, const QString& text);

}  // namespace yb
