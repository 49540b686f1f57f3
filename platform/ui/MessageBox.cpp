#include "platform/ui/MessageBox.h"

#include "platform/ui/ModalHook.h"
#include "platform/ui/Screen.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace yb {

namespace {

MessageBoxPresenter& presenterOverride() {
    static MessageBoxPresenter instance;
    return instance;
}

QMessageBox::Icon toQtIcon(TMsgIcon icon) {
    switch (icon) {
        case TMsgIcon::Information:
            return QMessageBox::Information;
        case TMsgIcon::Warning:
            return QMessageBox::Warning;
        case TMsgIcon::Error:
            return QMessageBox::Critical;
        case TMsgIcon::Question:
            return QMessageBox::Question;
        case TMsgIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonMap {
    QMessageBox::StandardButton button;
    int result;
};

std::vector<ButtonMap> buttonsFor(TMsgButtons buttons) {
    switch (buttons) {
        case TMsgButtons::Ok:
            return {{QMessageBox::Ok, IDOK}};
        case TMsgButtons::OkCancel:
            return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
        case TMsgButtons::YesNo:
            return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
        case TMsgButtons::YesNoCancel:
            return {{QMessageBox::Yes, IDYES},
                    {QMessageBox::No, IDNO},
                    {QMessageBox::Cancel, IDCANCEL}};
        case TMsgButtons::RetryCancel:
            return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
        case TMsgButtons::AbortRetryIgnore:
            return {{QMessageBox::Abort, IDABORT},
                    {QMessageBox::Retry, IDRETRY},
                    {QMessageBox::Ignore, IDIGNORE}};
    }
    return {{QMessageBox::Ok, IDOK}};
}

int defaultAnswer(TMsgButtons buttons) {
    return buttonsFor(buttons).front().result;
}

// Room the window manager's title bar takes beside the caption: the icon and the buttons.
constexpr int kTitleBarDecorations = 160;

// A short text makes a narrow box whose title bar cuts the caption to "..."; the box gets at
// least the width its caption needs.
void fitCaption(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) return;
    const int width = box.fontMetrics().horizontalAdvance(box.windowTitle()) + kTitleBarDecorations;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),  // NOLINT
                  grid->rowCount(), 0, 1, grid->columnCount());
}

// The window in the foreground: the active one, else the window a dialog that just closed
// belonged to (the focus comes back to it a moment later).
QWidget* boxOwner() {
    if (QWidget* active = QApplication::activeWindow()) return active;
    return WindowUnderLastModal();
}

int showQtBox(const TMessageBoxRequest& request) {
    QMessageBox box(toQtIcon(request.Icon), request.Caption, request.Text, QMessageBox::NoButton,
                    boxOwner());
    // Box texts are plain: a name or a server's answer that looks like markup stays as it is.
    box.setTextFormat(Qt::PlainText);
    QMessageBox::StandardButtons standard;
    const auto map = buttonsFor(request.Buttons);
    for (const ButtonMap& m : map)
        standard |= m.button;
    box.setStandardButtons(standard);
    box.setDefaultButton(map.front().button);
    fitCaption(box);
    // A box waits for the user: the program's busy or hand cursor does not cover it, as it
    // does not cover the system's boxes.
    const TScreenCursorScope arrow(crDefault);
    const int clicked = ExecModal(box);
    for (const ButtonMap& m : map) {
        if (clicked == m.button) return m.result;
    }
    // Closed with Escape or the close button.
    return request.Buttons == TMsgButtons::YesNo ? IDNO : IDCANCEL;
}

}  // namespace

int ShowMessageBox(const TMessageBoxRequest& request) {
    if (const auto& presenter = presenterOverride()) return presenter(request);
    return showQtBox(request);
}

ScopedMessageBoxPresenter::ScopedMessageBoxPresenter(MessageBoxPresenter presenter)
    : TScopedOverride(presenterOverride(), std::move(presenter)) {}

TRecordedMessageBoxes::TRecordedMessageBoxes()
    : scope_([this](const TMessageBoxRequest& request) {
          requests_.push_back(request);
          if (nextAnswer_ < answers_.size()) return answers_[nextAnswer_++];
          return defaultAnswer(request.Buttons);
      }) {}

TRecordedMessageBoxes::~TRecordedMessageBoxes() = default;

}  // namespace yb
