#pragma once

// A memo with a length limit as the classic memo has one: the limit binds what the user types,
// pastes, drops or composes, not the text the program puts in. A text loaded longer than the
// limit stays whole; the user may shorten it but not add to it.

#include <QPlainTextEdit>

class QInputMethodEvent;
class QKeyEvent;
class QMimeData;

namespace yb {

class TLimitedMemo : public QPlainTextEdit {
public:
    explicit TLimitedMemo(QWidget* parent = nullptr) : QPlainTextEdit(parent) {}
    // Characters (UTF-16 units, as the length counts them); 0 for no limit.
    void SetLimit(int limit) { limit_ = limit; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // Characters that may still go in, the selection being replaced.
    qsizetype Room() const;
    int limit_ = 0;
};

}  // namespace yb
