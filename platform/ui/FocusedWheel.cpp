#include "platform/ui/FocusedWheel.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>

#include <memory>

namespace yb {

namespace {

bool isWheelControl(const QObject* object) {
    return qobject_cast<const QComboBox*>(object) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(object) != nullptr;
}

// Qt's controls take the focus when the wheel turns over them; the classic ones do not.
void dropWheelFocus(QWidget& control) {
    if (control.focusPolicy() == Qt::WheelFocus) control.setFocusPolicy(Qt::StrongFocus);
}

class TFocusedWheelFilter : public QObject {
public:
    ~TFocusedWheelFilter() override {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    }

    QPointer<QCoreApplication> InstalledOn;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Polish:
                if (isWheelControl(watched)) dropWheelFocus(*static_cast<QWidget*>(watched));
                break;
            case QEvent::Wheel:
                // Ignored, the event goes on to the parent.
                if (isWheelControl(watched) && !TakesWheel(*static_cast<QWidget*>(watched))) {
                    event->ignore();
                    return true;
                }
                break;
            default:
                break;
        }
        return false;
    }
};

}  // namespace

bool TakesWheel(const QWidget& control) {
    const QWidget* focused = QApplication::focusWidget();
    return focused != nullptr && (focused == &control || control.isAncestorOf(focused));
}

void UseFocusedWheel() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (app == nullptr) return;
    // The module's own object: it leaves the application's filters when the module is finalised
    // (at its unload, or at the process's end).
    static const auto filter = std::make_unique<TFocusedWheelFilter>();
    if (filter->InstalledOn == app) return;
    filter->InstalledOn = app;
    app->installEventFilter(filter.get());
    for (QWidget* widget : QApplication::allWidgets())
        if (isWheelControl(widget)) dropWheelFocus(*widget);
}

}  // namespace yb
