#pragma once

#include "platform/win/SysUtils.h"

#include <QByteArray>
#include <QString>

namespace yb {

// The user-facing error of the newer windows: raised with a Chinese text that the form kit
// shows unchanged in a box captioned "提示" while the window keeps running.
YB_DECLARE_EXCEPTION(EYbException, Exception);

// A box with the text, captioned "提示", with Yes and No; true for Yes.
bool AskYesNo(const QString& text);

// The form kit's error box: the exception's message ("未知异常！" when it is empty),
// captioned "提示", with the error icon.
void ShowExceptionMessage(const Exception& error);

// Characters of a GBK text, a double-byte character counting one. Counting ends at the
// end of the bytes or at a NUL byte.
int CountMbcsChars(QByteArrayView gbkText);

// Whether the text is a plain decimal number: blanks around it ignored, an optional sign
// followed by digits with at most one inner point; a leading "0" may not be followed by
// another "0" before the point ("00" and "0100" fail, "01" and "0.05" pass).
bool IsNumberText(const QString& text);

// Full-width commas become "," and trailing commas are cut.
QString NormalizeMobileListEx(const QString& text);

// Key filter of numeric edits (callers let Backspace through before asking): digits and
// #0 pass; a sign only into an empty text or at caret 0 of a text without a sign; a point
// only with allowDot and when the text has none yet.
bool IsNumberKeyAllowed(const QString& text, QChar key, int caret, bool allowDot);

}  // namespace yb
