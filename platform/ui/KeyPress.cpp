#include "platform/ui/KeyPress.h"

#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/Grids.h"

#include <algorithm>

#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>

namespace yb {

namespace {

class TKeyPressFilter : public QObject {
public:
    TKeyPressFilter(QWidget& control, TKeyPressEvent handler)
        : QObject(&control), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress: {
                QChar key = GridKeyChar(*static_cast<QKeyEvent*>(event));  // NOLINT: by its type
                if (key == QChar(0)) return false;
                // NOLINTNEXTLINE: installed on widgets only
                if (IsDialogKey(*static_cast<QWidget*>(watched), key)) return false;
                return !passes(key);
            }
            // A drop and the middle button's paste of the selection put text in as a paste
            // does: they pass only when the paste key (Ctrl+V) does. A refused drag is refused
            // as it enters, so that its source is not told the text moved and drops its copy.
            case QEvent::DragEnter:
            case QEvent::DragMove:
            case QEvent::Drop:
                if (passes(kPasteKey)) return false;
                event->ignore();
                return true;
            case QEvent::MouseButtonRelease:
                // NOLINTNEXTLINE: by its type
                return static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton &&
                       !passes(kPasteKey);
            default:
                return QObject::eventFilter(watched, event);
        }
    }

private:
    static constexpr QChar kPasteKey{22};

    bool passes(QChar key) {
        RunGuarded([&] { handler_(key); });
        return key != QChar(0);
    }

    TKeyPressEvent handler_;
};

// Enter (or the keypad's) clicks the focused button that watches it.
class TEnterClicksFilter : public QObject {
public:
    explicit TEnterClicksFilter(QPushButton& button) : QObject(&button) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        const auto& key = *static_cast<QKeyEvent*>(event);  // NOLINT: by its type
        const bool enter = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter;
        if (!enter || (key.modifiers() & ~Qt::KeypadModifier) != 0) return false;
        static_cast<QPushButton*>(watched)->click();  // NOLINT: installed on a button only
        return true;
    }
};

const char* const kEnterClicksProperty = "ybEnterClicks";

}  // namespace

void UseDialogKeys(QWidget& window) {
    for (QPlainTextEdit* memo : window.findChildren<QPlainTextEdit*>())
        memo->setTabChangesFocus(true);
    for (QTextEdit* memo : window.findChildren<QTextEdit*>())
        memo->setTabChangesFocus(true);
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        if (button->isDefault() || button->property(kEnterClicksProperty).toBool()) continue;
        button->setAutoDefault(false);
        button->setProperty(kEnterClicksProperty, true);
        button->installEventFilter(new TEnterClicksFilter(*button));  // NOLINT: owned by it
    }
}

bool IsDialogKey(const QWidget& control, QChar key) {
    const auto* dialog = qobject_cast<const QDialog*>(control.window());
    if (dialog == nullptr) return false;
    if (key.unicode() == 27) return true;
    if (key != u'\r') return false;
    const auto buttons = dialog->findChildren<QPushButton*>();
    return std::any_of(buttons.begin(), buttons.end(), [](const QPushButton* button) {
        return button->isDefault() && button->isVisible();
    });
}

bool TypesNoCharacter(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Delete:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            return true;
        default:
            return false;
    }
}

void SetOnKeyPress(QWidget& control, TKeyPressEvent handler) {
    control.installEventFilter(
        new TKeyPressFilter(control, std::move(handler)));  // NOLINT: owned by the control
}

void SetEnterMovesFocus(QWidget& from, QWidget& to) {
    SetOnKeyPress(from, [&to](QChar& key) {
        if (key != u'\r') return;
        to.setFocus();
        key = QChar(0);
    });
}

}  // namespace yb
