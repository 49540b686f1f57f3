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
    return maximum_;
}

int TfrmProgress::Position() const {
    return position_;
}

bool TfrmProgress::OnTop() const {
    // Another window of ours being active is above it; while the application is in the
    // background its windows keep their order.
    const QWidget* active = QApplication::activeWindow();
    return active == nullptr || active == this;
}

bool TfrmProgress::SetProgress(int maximum, int position) {
    maximum_ = maximum;
    position_ = position;
    QProgressBar* bar = ui_->pbProgress;
    const auto percent = [maximum](int value) {
        return maximum <= 0 ? 0 : static_cast<int>(qint64(value) * 100 / maximum);
    };
    // The bar paints at once when it moves: it follows whole percents, at most every few
    // milliseconds, so that a loop of many steps spends its time on its work.
    const bool moved =
        bar->maximum() != maximum || position == maximum || position < bar->value() ||
        !painted_.isValid() ||
        (percent(position) != percent(bar->value()) && painted_.elapsed() >= kPaintIntervalMs);
    if (!moved) return false;
    if (bar->maximum() != maximum) bar->setMaximum(maximum);
    bar->setValue(position);
    painted_.start();
    return true;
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
        const bool moved = state.Form->SetProgress(maximum, position);
        if (!state.Form->isVisible()) {
            state.Form->show();
        } else if (moved && !state.Form->OnTop()) {
            // Brought back over the window that covers it; raising a window that is already
            // on top at every move of the bar costs the loop for nothing.
            state.Form->raise();
            state.Form->activateWindow();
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
