/*
 * Builds the example form from its Designer layout, copies its named controls into public fields,
 * and connects the save button and the amount edit through ConnectGuarded, so exceptions thrown by
 * the handlers stay inside the guard.
 */
#include "ExampleWindow.h"

#include "ui_ExampleWindow.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>

#include <stdexcept>

namespace yb::test {

TfmExample::TfmExample(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfmExample>()) {
    ui_->setupUi(this);
    edtAmount = ui_->edtAmount;
    btnSave = ui_->btnSave;
    ConnectGuarded(btnSave, &QPushButton::clicked, this, &TfmExample::btnSaveClick);
    ConnectGuarded(edtAmount, &QLineEdit::textChanged, this, &TfmExample::edtAmountChange);
}

TfmExample::~TfmExample() = default;

void TfmExample::closeEvent(QCloseEvent* e) {
    RunGuarded([&] {
        // The close is cancelled only when the text differs from Saved and the user answers no.
        if (edtAmount->text() != Saved && !AskYesNo(QStringLiteral("放弃修改吗？"))) e->ignore();
    });
}

void TfmExample::btnSaveClick() {
    const QString text = edtAmount->text();
    // "abort", "std" and text that is not a number each raise a different kind of failure; Saved
    // changes only when none of them fires.
    if (text == u"abort") Abort();
    if (text == u"std") throw std::runtime_error("disk full");
    if (!IsNumberText(text)) throw EYbException(QStringLiteral("金额必须是数字！"));
    Saved = text;
}

void TfmExample::edtAmountChange(const QString& text) {
    // LastText is set before the throw, so a test can see that the handler ran even for "x".
    LastText = text;
    if (text == u"x") throw EYbException(QStringLiteral("X"));
}

}  // namespace yb::test
