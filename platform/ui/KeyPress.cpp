#include "platform/ui/KeyPress.h"

#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/Grids.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

namespace yb {

namespace {

class TKeyPressFilter : public QObject {
public:
    TKeyPressFilter(QWidget& control, TKeyPressEvent handler)
        : QObject(&control), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
        QChar key = GridKeyChar(*static_cast<QKeyEvent*>(event));  // NOLINT: by its type
        if (key == QChar(0)) return false;
        RunGuarded([&] { handler_(key); });
        return key == QChar(0);
    }

private:
    TKeyPressEvent handler_;
};

}  // namespace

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
