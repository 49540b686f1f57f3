#include "client/messaging/uProgress.h"

#include "platform/ui/Application.h"

#include "ui_uProgress.h"

#include <QApplication>
#include <QPointer>

namespace yb {

namespace {

struct TProgressState {
    QPointer<TfrmProgress> Form;
    QPointer<QWidget> Disabled;
};

TProgressState& State() {
    static TProgressState state;
    return state;
}

}  // namespace

TfrmProgress::TfrmProgress(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TfrmProgress>()) {
    ui_->setupUi(this);
}

TfrmProgress::~TfrmProgress() = default;

int TfrmProgress::Maximum() const {
    return ui_->pbProgress->maximum();
}

int TfrmProgress::Position() const {
    return ui_->pbProgress->value();
}

void TfrmProgress::SetProgress(int maximum, int position) {
    ui_->pbProgress->setMaximum(maximum);
    ui_->pbProgress->setValue(position);
}

void ShowProgress(const QString& caption, int maximum, int position) {
    TProgressState& state = State();
    try {
        if (!state.Form) {
            state.Form = new TfrmProgress(Application().Window());  // NOLINT: freed below
            state.Form->setAttribute(Qt::WA_DeleteOnClose, false);
            state.Form->setWindowTitle(caption);
            state.Form->SetProgress(maximum, 0);
            QWidget* active = QApplication::activeModalWidget();
            if (!active) active = QApplication::activeWindow();
            state.Disabled = active;
            if (active) active->setEnabled(false);
        }
        state.Form->SetProgress(maximum, position);
        if (state.Form->isVisible()) {
            state.Form->raise();
        } else {
            state.Form->show();
        }
        if (position == maximum) {
            if (state.Disabled) state.Disabled->setEnabled(true);
            state.Disabled = nullptr;
            delete state.Form.data();
        }
    } catch (...) {
        // The progress window only shows the way; a failure of its own must not stop the work.
    }
}

TfrmProgress* ProgressWindow() {
    return State().Form.data();
}

}  // namespace yb
