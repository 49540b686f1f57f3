#pragma once

// A window written on the form kit the common way: named controls, handlers connected
// under the guard, user errors raised as EYbException.

#include "client/shell/ybFormIntf.h"
#include "client/shell/ybUtilsEx.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace yb::test {

class TfmExample : public TYbExceptionForm {
public:
    explicit TfmExample(QWidget* parent = nullptr) : TYbExceptionForm(parent) {
        setWindowTitle(QStringLiteral("示例"));
        auto* layout = new QVBoxLayout(this);
        edtAmount = Named(new QLineEdit(this), u"edtAmount");
        btnSave = Named(new QPushButton(QStringLiteral("保存"), this), u"btnSave");
        layout->addWidget(edtAmount);
        layout->addWidget(btnSave);
        ConnectGuarded(btnSave, &QPushButton::clicked, this, &TfmExample::btnSaveClick);
        ConnectGuarded(edtAmount, &QLineEdit::textChanged, this, &TfmExample::edtAmountChange);
    }

    QLineEdit* edtAmount;
    QPushButton* btnSave;
    QString Saved;
    QString LastText;

protected:
    // An event override runs its body under the guard.
    void closeEvent(QCloseEvent* e) override {
        RunGuarded([&] {
            if (edtAmount->text() != Saved && !AskYesNo(QStringLiteral("放弃修改吗？"))) {
                e->ignore();
            }
        });
    }

private:
    void btnSaveClick() {
        const QString text = edtAmount->text();
        if (text == u"abort") Abort();
        if (text == u"std") throw std::runtime_error("disk full");
        if (!IsNumberText(text)) throw EYbException(QStringLiteral("金额必须是数字！"));
        Saved = text;
    }

    // Takes the signal's argument.
    void edtAmountChange(const QString& text) {
        LastText = text;
        if (text == u"x") throw EYbException(QStringLiteral("X"));
    }
};

}  // namespace yb::test
