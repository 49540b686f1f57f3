/*
 * A page listing the SMS wallet's income and expense entries, with one button to add an entry and
 * one to reload the list. The constructor builds the buttons and a hint frame, loads the list,
 * then looks up the operator's SP code and puts it into the hint; if that lookup fails it throws.
 * Adding an entry opens TfmInOutItemEdit modally, and only an accepted dialog reaches
 * TPersonMoneyIo::AddEntry, after which the list is reloaded.
 */
#include "client/business/fuInOutAcountManager.h"

#include "client/business/fuInOutItemEdit.h"
#include "client/service/uSmsCom.h"
#include "platform/ui/ModalHook.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace yb {

// The SP code info is put in place of %1 in the fixed hint sentence.
QString AddIOHintText(const QString& spCodeInfo) {
    return QStringLiteral(
               "操作提示：您可用通过手机短信发送 \"钱包 <金额> <项目> <备注(可省略)>\" "
               "(例如：钱包 -1800 买手机 诺基亚5500) 到号码(%1)添加短信钱包收支明细")
        .arg(spCodeInfo);
}

TfmInOutAcountManager::TfmInOutAcountManager(QWidget* parent) : TfmInOutAccount(parent) {
    auto* buttons = new QHBoxLayout;
    btnAddInOutAccount =
        Named(new QPushButton(QStringLiteral("添加短信钱包收支明细"), this), u"btnAddInOutAccount");
    btnRefresh = Named(new QPushButton(QStringLiteral("刷新"), this), u"btnRefresh");
    buttons->addWidget(btnAddInOutAccount);
    buttons->addWidget(btnRefresh);
    buttons->addStretch();
    TopLayout().addLayout(buttons);

    QFrame* frame = NewRoundedFrame(this);
    auto* frameLayout = new QVBoxLayout(frame);
    lblAddIOHint = Named(new QLabel(frame), u"lblAddIOHint");
    lblAddIOHint->setTextFormat(Qt::PlainText);
    lblAddIOHint->setWordWrap(true);
    frameLayout->addWidget(lblAddIOHint);
    TopLayout().addWidget(frame);

    // The list is loaded before the SP code lookup, and a failed lookup throws Exception with
    // lastError, so the page is never finished.
    Refresh();
    QString spCodeInfo, lastError;
    if (!GetOperatorSPCodeInfo(spCodeInfo, lastError)) throw Exception(lastError);
    lblAddIOHint->setText(AddIOHintText(spCodeInfo));

    ConnectGuarded(btnAddInOutAccount, &QPushButton::clicked, this,
                   &TfmInOutAcountManager::btnAddInOutAccountClick);
    ConnectGuarded(btnRefresh, &QPushButton::clicked, this, &TfmInOutAcountManager::Refresh);
}

TfmInOutAcountManager::~TfmInOutAcountManager() = default;

// Reloads the whole source, hides the balance rows, then fills the grid. The constructor, the
// refresh button and each added entry all call it.
void TfmInOutAcountManager::Refresh() {
    IoSource().LoadAll();
    Io().SetShowBalanceRows(false);
    FillAccount();
}

// A cancelled dialog returns at once, so nothing is written and nothing is reloaded.
void TfmInOutAcountManager::btnAddInOutAccountClick() {
    TfmInOutItemEdit dialog(this);
    dialog.setWindowTitle(QStringLiteral("新增短信钱包收支明细"));
    if (ExecModal(dialog) != QDialog::Accepted) return;
    TPersonMoneyIo::AddEntry(dialog.ItemText(), dialog.CommentText(), dialog.Amount());
    Refresh();
}

}  // namespace yb
