/*
 * Adds an OK and Cancel row under the tab area of TfmTabs. OK runs btnOkClick through
 * ConnectGuarded and Cancel rejects the dialog. The ShowTab override moves both buttons to the end
 * of the tab order each time a page is shown.
 */
#include "client/shell/fuConfigTabs.h"

#include "client/shell/ybUtilsEx.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>

namespace yb {

TfmConfigTabs::TfmConfigTabs(QWidget* parent) : TfmTabs(parent) {
    pnlBottom = Named(new QWidget(this), u"pnlBottom");
    auto* buttons = new QHBoxLayout(pnlBottom);
    // The stretch comes first, so the two buttons sit at the right edge of the row.
    buttons->addStretch(1);
    btnOk = Named(new QPushButton(QStringLiteral("确定"), pnlBottom), u"btnOk");
    btnCancel = Named(new QPushButton(QStringLiteral(" 取消"), pnlBottom), u"btnCancel");
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    // Row 1 of the dialog's grid lies below the tab area in row 0.
    FormLayout()->addWidget(pnlBottom, 1, 0);
    ConnectGuarded(btnOk, &QPushButton::clicked, this, &TfmConfigTabs::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmConfigTabs::ShowTab(int index) {
    TfmTabs::ShowTab(index);
    keepButtonsLast();
}

void TfmConfigTabs::keepButtonsLast() {
    QWidget* last = nullptr;
    // Walks the focus chain backwards from the dialog and stops at the first widget that takes
    // focus and lies outside the button row, or once the chain returns to the dialog.
    for (QWidget* w = previousInFocusChain(); w != this && last == nullptr;
         w = w->previousInFocusChain())
        if (w->focusPolicy() != Qt::NoFocus && !pnlBottom->isAncestorOf(w)) last = w;
    // When nothing outside the buttons can take focus, the tab order is left unchanged.
    if (last == nullptr) return;
    setTabOrder(last, btnOk);
    setTabOrder(btnOk, btnCancel);
}

void TfmConfigTabs::btnOkClick() {
    auto* config =
        CurrentInfo() != nullptr ? dynamic_cast<IConfigForm*>(CurrentInfo()->Form()) : nullptr;
    // Thrown when no page is current or the current page does not implement IConfigForm; only an
    // EYbException from SaveConfig is caught below, and any other exception leaves this method.
    if (config == nullptr) throw Exception(QStringLiteral("内部错误：不支持IConfigForm接口!"));
    try {
        config->SaveConfig();
    } catch (const EYbException& error) {
        ShowExceptionMessage(error);
        return;
    }
    accept();
}

}  // namespace yb
