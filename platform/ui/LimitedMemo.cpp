/*
 * Each way the user adds text is held to Room(): a typed printable key or line break is dropped
 * whole when it does not fit, while composed, pasted or dropped text is cut to Room() with
 * LeftWhole. A limit of zero or less sets no bound.
 */
#include "platform/ui/LimitedMemo.h"

#include "platform/win/SysUtils.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

#include <algorithm>
#include <limits>

namespace yb {

void TLimitedMemo::keyPressEvent(QKeyEvent* e) {
    // A line break takes room like a letter.
    const QString text = e->text();
    const bool types = !text.isEmpty() && (text[0].isPrint() || text[0] == u'\r');
    if (types && Room() < text.size()) return;
    QPlainTextEdit::keyPressEvent(e);
}

void TLimitedMemo::inputMethodEvent(QInputMethodEvent* e) {
    if (Room() < e->commitString().size()) e->setCommitString(LeftWhole(e->commitString(), Room()));
    QPlainTextEdit::inputMethodEvent(e);
}

void TLimitedMemo::insertFromMimeData(const QMimeData* source) {
    if (!source->hasText()) return;
    textCursor().insertText(LeftWhole(source->text(), Room()));
}

qsizetype TLimitedMemo::Room() const {
    if (limit_ <= 0) return std::numeric_limits<int>::max();
    // The selection is added back because typing replaces it. Example: limit 10, text of 9, 3
    // selected gives 10 - 9 + 3 = 4.
    return std::max<qsizetype>(0,
                               limit_ - toPlainText().size() + textCursor().selectedText().size());
}

}  // namespace yb
