#include "platform/ui/ClassicControls.h"

#include "platform/ui/FocusedWheel.h"
#include "platform/ui/KeyPress.h"
#include "platform/ui/TimeEdit.h"

#include <QAbstractItemView>
#include <QLineEdit>
#include <QMouseEvent>

#include <algorithm>
#include <utility>

namespace yb {

namespace {

// Marks an item view's viewport that already passes over other buttons' double clicks.
constexpr const char* kLeftDoubleClicks = "ybLeftDoubleClicks";
// Marks a line edit that already drops half characters.
constexpr const char* kWholeCharacters = "ybWholeCharacters";
// Marks a line edit that already keeps one line, and holds its text before an edit.
constexpr const char* kOneLine = "ybOneLine";
constexpr const char* kTextBeforeEdit = "ybTextBeforeEdit";

// Where an edit put text in: it ends at the cursor, and starts where `after` stops sharing
// the text of `before` or, when the text put in repeats its neighbours, as far before the
// cursor as the text grew.
std::pair<qsizetype, qsizetype> insertedSpan(const QString& before, const QString& after,
                                             qsizetype cursor) {
    const qsizetype shorter = std::min(before.size(), after.size());
    qsizetype from = 0;
    while (from < shorter && before.at(from) == after.at(from))
        ++from;
    from = std::clamp<qsizetype>(cursor - (after.size() - before.size()), 0, from);
    return {from, std::max(from, cursor)};
}

// The text without a half of a character beyond the basic plane that has lost its other half,
// and where `cursor` then stands.
QString wholeCharacters(const QString& text, int& cursor) {
    QString whole;
    whole.reserve(text.size());
    const int before = cursor;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool paired = c.isHighSurrogate()
                                ? i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                            : c.isLowSurrogate() ? i > 0 && text.at(i - 1).isHighSurrogate()
                                                 : true;
        if (paired) {
            whole += c;
        } else if (i < before) {
            --cursor;
        }
    }
    return whole;
}

// Swallows double clicks of buttons other than the left one.
class TLeftDoubleClicksFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonDblClick)
            return QObject::eventFilter(watched, event);
        return static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton;  // NOLINT: by type
    }
};

}  // namespace

void UseClassicControls(QWidget& window) {
    UseDialogKeys(window);
    LeftDoubleClicksOnly(window);
    SelectSectionsOnClick(window);
    MaskPasswordsWithStars(window);
    KeepWholeCharacters(window);
    KeepOneLine(window);
    UseFocusedWheel();
}

void LeftDoubleClicksOnly(QWidget& window) {
    for (const QAbstractItemView* view : window.findChildren<QAbstractItemView*>()) {
        QWidget* viewport = view->viewport();
        if (viewport->property(kLeftDoubleClicks).toBool()) continue;
        viewport->setProperty(kLeftDoubleClicks, true);
        viewport->installEventFilter(
            new TLeftDoubleClicksFilter(viewport));  // NOLINT: owned by the viewport
    }
}

void KeepWholeCharacters(QWidget& window) {
    constexpr int kNoLimit = 32767;  // a line edit's default length limit
    for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
        if (edit->maxLength() >= kNoLimit || edit->property(kWholeCharacters).toBool()) continue;
        edit->setProperty(kWholeCharacters, true);
        QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
            int cursor = edit->cursorPosition();
            const QString whole = wholeCharacters(text, cursor);
            if (whole.size() == text.size()) return;
            edit->setText(whole);
            edit->setCursorPosition(cursor);
        });
    }
}

void KeepOneLine(QWidget& window) {
    for (QLineEdit* edit : window.findChildren<QLineEdit*>()) {
        if (edit->property(kOneLine).toBool()) continue;
        edit->setProperty(kOneLine, true);
        edit->setProperty(kTextBeforeEdit, edit->text());
        // An edit is told before its change is: the text kept here is the one before it.
        QObject::connect(edit, &QLineEdit::textChanged, edit,
                         [edit] { edit->setProperty(kTextBeforeEdit, edit->text()); });
        QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
            const auto [from, to] = insertedSpan(edit->property(kTextBeforeEdit).toString(), text,
                                                 edit->cursorPosition());
            qsizetype lineBreak = from;
            while (lineBreak < to && text.at(lineBreak) != u'\r' && text.at(lineBreak) != u'\n')
                ++lineBreak;
            if (lineBreak == to) return;
            edit->setText(text.left(lineBreak) + text.mid(to));
            edit->setCursorPosition(static_cast<int>(lineBreak));
        });
    }
}

void SetTextWhole(QLineEdit& edit, const QString& text) {
    if (text.size() > edit.maxLength()) edit.setMaxLength(static_cast<int>(text.size()));
    edit.setText(text);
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
