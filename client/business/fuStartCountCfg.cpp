/*
 * A page that switches the SMS wallet on or off and sets this month's opening amount. setting_
 * holds the TPersonMoneySetting the page reads and writes. The checkbox shows its Enabled state,
 * and every change goes through SetEnabled, which shows the stored state again afterwards. The set
 * button opens TfmStartCountEdit; an accepted amount is stored and the display refreshed.
 */
#include "client/business/fuStartCountCfg.h"

#include "client/business/fuInOutAccount.h"
#include "client/business/fuStartCountEdit.h"
#include "platform/ui/ModalHook.h"
#include "platform/win/Clock.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace yb {

// The SP code info is put in place of %1 in the fixed hint sentence.
QString InitHintText(const QString& spCodeInfo) {
    return QStringLiteral(
               "提示：您可用通过手机短信发送 钱包期初 <金额>\"(例如：钱包期初 18000) "
               "到号码(%1) 修改您的当月短信钱包期初金额，或者在软件中设置当月期初金额。")
        .arg(spCodeInfo);
}

TfmStartCountCfg::TfmStartCountCfg(QWidget* parent) : TChildTabForm(parent) {
    resize(580, 440);
    auto* layout = new QVBoxLayout(this);
    QFrame* frame = NewRoundedFrame(this);
    auto* frameLayout = new QVBoxLayout(frame);
    auto* description = new QLabel(
        QStringLiteral(
            "短信钱包功能可以方便您通过手机短信记录日常个人收支项目，并且可以在软件中进行"
            "个人收支查询，让您对您的日常收入，消费账目一清二楚，让你更加合理的管理您的"
            "个人财务状况。"),
        frame);
    description->setWordWrap(true);
    frameLayout->addWidget(description);
    chkEnablePersonAccount =
        Named(new QCheckBox(QStringLiteral("启用短信钱包"), frame), u"chkEnablePersonAccount");
    frameLayout->addWidget(chkEnablePersonAccount);
    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(new QLabel(QStringLiteral("您钱包的本月月初金额："), frame));
    edtInitAccount = Named(new QLineEdit(frame), u"edtInitAccount");
    // Read-only; the amount changes only through the set button's dialog.
    edtInitAccount->setReadOnly(true);
    // Colour value 15395562: RGB(234, 234, 234).
    edtInitAccount->setStyleSheet(QStringLiteral("background-color: rgb(234, 234, 234);"));
    amountRow->addWidget(edtInitAccount);
    btnSetStartCount = Named(new QPushButton(QStringLiteral("设置"), frame), u"btnSetStartCount");
    amountRow->addWidget(btnSetStartCount);
    amountRow->addStretch();
    frameLayout->addLayout(amountRow);
    lblInitHint = Named(new QLabel(frame), u"lblInitHint");
    lblInitHint->setTextFormat(Qt::PlainText);
    lblInitHint->setWordWrap(true);
    lblInitHint->setStyleSheet(QStringLiteral("color: navy;"));
    frameLayout->addWidget(lblInitHint);
    layout->addWidget(frame);
    layout->addStretch();

    // The setting is created before the checkbox, hint and amount read from it.
    setting_ = std::make_unique<TPersonMoneySetting>();
    chkEnablePersonAccount->setChecked(setting_->Enabled());
    lblInitHint->setText(InitHintText(setting_->SPCodeInfo()));
    ShowOpeningAmount();

    // clicked, not toggled: showing the stored state must not write it back.
    ConnectGuarded(chkEnablePersonAccount, &QCheckBox::clicked, this,
                   &TfmStartCountCfg::chkEnablePersonAccountClick);
    ConnectGuarded(btnSetStartCount, &QPushButton::clicked, this,
                   &TfmStartCountCfg::btnSetStartCountClick);
}

TfmStartCountCfg::~TfmStartCountCfg() = default;

// Shows the wallet balance at the current moment with the 元 suffix.
void TfmStartCountCfg::ShowOpeningAmount() {
    edtInitAccount->setText(FloatToStr(GetWalletBalanceAt(Now())) + QStringLiteral("元"));
}

// An EYbException is shown to the user, not passed on; other exception types pass out of this
// method.
void TfmStartCountCfg::SetEnabled(bool value) {
    try {
        setting_->SetEnabled(value);
    } catch (const EYbException& error) {
        ShowExceptionMessage(error);
    }
    // A refused switch shows again what the server keeps.
    chkEnablePersonAccount->setChecked(setting_->Enabled());
}

void TfmStartCountCfg::chkEnablePersonAccountClick() {
    SetEnabled(chkEnablePersonAccount->isChecked());
}

// Flips the state the box shows, for callers other than a click on the box.
void TfmStartCountCfg::ToggleEnabled() {
    SetEnabled(!chkEnablePersonAccount->isChecked());
}

// A cancelled dialog changes nothing. An amount that is not a number arrives as 0 and is still
// stored.
void TfmStartCountCfg::btnSetStartCountClick() {
    TfmStartCountEdit dialog(this);
    if (ExecModal(dialog) != QDialog::Accepted) return;
    setting_->SetOpeningAmount(dialog.Amount());
    ShowOpeningAmount();
}

}  // namespace yb
