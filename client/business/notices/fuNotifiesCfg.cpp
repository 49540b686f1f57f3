/*
 * Implements the shared part of both reminder editor pages. SetRule stores a rule the page does
 * not own and fills the controls from it. From then on, each edit of the receivers or the text,
 * and each click on the SMS box, is written straight into that rule. Every handler skips its work
 * while no rule is set, but SaveConfig dereferences the rule and needs SetRule to have been
 * called. An event filter limits what can be typed into the receivers edit. When the page is
 * shown, the rule's one-time/recurring state is pushed into the box, and the page's SMS flag and
 * text are pushed into the rule.
 */
#include "client/business/notices/fuNotifiesCfg.h"

#include "ui_fuNotifiesCfg.h"

#include "client/business/notices/ybNotifiesUtils.h"
#include "client/shell/ybUtilsEx.h"
#include "platform/ui/KeyPress.h"
#include "platform/win/GbkCodec.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <initializer_list>

namespace yb {

TfmNotifiesCfg::TfmNotifiesCfg(QWidget* parent)
    : TChildTabForm(parent), ui_(std::make_unique<Ui::TfmNotifiesCfg>()) {
    ui_->setupUi(this);
    pageLayout_ = ui_->layPage;
    ui_->mmoContent->SetLimit(kContentLimit);
    mmoContent = ui_->mmoContent;
    lblWordCount = ui_->lblWordCount;
    edtReceives = ui_->edtReceives;
    btnSelect = ui_->btnSelect;
    chkScheduleNotify = ui_->chkScheduleNotify;
    chkNotifyTimeType = ui_->chkNotifyTimeType;
    // The filter sends each key press of the receivers edit through edtReceivesKeyPress.
    edtReceives->installEventFilter(this);

    ConnectGuarded(btnSelect, &QPushButton::clicked, this, &TfmNotifiesCfg::btnSelectClick);
    // Clicked, not toggled: the program sets the box when a page is shown without flipping
    // the reminder.
    ConnectGuarded(chkNotifyTimeType, &QCheckBox::clicked, this,
                   &TfmNotifiesCfg::chkNotifyTimeTypeClick);
    ConnectGuarded(chkScheduleNotify, &QCheckBox::clicked, this,
                   &TfmNotifiesCfg::chkScheduleNotifyClick);
    ConnectGuarded(edtReceives, &QLineEdit::textChanged, this, &TfmNotifiesCfg::edtReceivesChange);
    ConnectGuarded(mmoContent, &QPlainTextEdit::textChanged, this,
                   &TfmNotifiesCfg::mmoContentChange);
}

TfmNotifiesCfg::~TfmNotifiesCfg() = default;

void TfmNotifiesCfg::AddPageControls(QWidget* panel) {
    pageLayout_->addWidget(panel);
    // Made after the shared controls, the panel's controls close the focus chain; the shared
    // ones move behind the last of them, so that Tab goes down the page.
    QWidget* previous = nullptr;
    // The chain is walked from the panel through its descendants and stops at the first widget
    // outside the panel. The last focusable descendant becomes the anchor for the shared controls.
    for (QWidget* w = panel->nextInFocusChain(); panel->isAncestorOf(w); w = w->nextInFocusChain())
        if (w->focusPolicy() != Qt::NoFocus) previous = w;
    // A panel with no focusable control leaves the Tab order as it is.
    if (previous == nullptr) return;
    // While the page is a window of its own, its chain is a ring through the page in which the
    // shared controls already follow the panel's, and setTabOrder() leaves them where they are.
    // Taking focus for the moves, the page marks where its ring starts.
    const Qt::FocusPolicy policy = focusPolicy();
    setFocusPolicy(Qt::TabFocus);
    for (QWidget* shared : std::initializer_list<QWidget*>{mmoContent, edtReceives, btnSelect,
                                                           chkScheduleNotify, chkNotifyTimeType}) {
        setTabOrder(previous, shared);
        previous = shared;
    }
    setFocusPolicy(policy);
}

// Each time the tab form shows a page, TabShown runs.
void TfmNotifiesCfg::SetTabForm(ITabForm* tabForm) {
    TChildTabForm::SetTabForm(tabForm);
    if (tabForm != nullptr)
        tabForm->RegisterNotifyEvent(
            this, [this](QWidget* form) { TabShown(form); }, tnShown);
}

void TfmNotifiesCfg::SetRule(TNotifyRules* rule) {
    // rule_ is set before the controls, so the textChanged handlers that the setters fire write
    // the same values back and update the word count. setChecked does not emit clicked, so the SMS
    // handler does not run here.
    rule_ = rule;
    chkScheduleNotify->setChecked(rule->IsSmsSend());
    edtReceives->setText(rule->Mobiles());
    mmoContent->setPlainText(rule->Content());
}

void TfmNotifiesCfg::TabShown(QWidget* /*form*/) {
    if (rule_ == nullptr) return;
    // setChecked does not emit clicked, so mirroring the mode here does not flip it.
    chkNotifyTimeType->setChecked(rule_->IsMulti());
    rule_->SetIsSmsSend(chkScheduleNotify->isChecked());
    rule_->SetContent(mmoContent->toPlainText());
}

void TfmNotifiesCfg::SaveConfig() {
    // Empty receivers are checked before empty text. CheckMobileListEx takes the list by
    // reference, and the list as it leaves it is what the rule stores.
    if (edtReceives->text().isEmpty()) throw ENotifyError(QStringLiteral("接收人不能为空！"));
    if (mmoContent->toPlainText().isEmpty()) throw ENotifyError(QStringLiteral("短消息不能为空！"));
    QString mobiles = edtReceives->text();
    CheckMobileListEx(mobiles);
    rule_->SetMobiles(mobiles);
}

void TfmNotifiesCfg::btnSelectClick() {
    QString mobiles;
    // When the selection dialog returns false, the edit is left unchanged.
    if (SelectReminderReceivers(mobiles)) edtReceives->setText(mobiles);
}

void TfmNotifiesCfg::chkNotifyTimeTypeClick() {
    if (TabForm() == nullptr || rule_ == nullptr) return;
    // The mode is flipped first, then the tab form moves to its next tab.
    rule_->SetIsMulti(!rule_->IsMulti());
    TabForm()->NextTab();
}

void TfmNotifiesCfg::chkScheduleNotifyClick() {
    if (rule_ != nullptr) rule_->SetIsSmsSend(chkScheduleNotify->isChecked());
}

void TfmNotifiesCfg::edtReceivesChange() {
    if (rule_ != nullptr) rule_->SetMobiles(edtReceives->text());
}

// The order matters. Paste is refused before any other test. Backspace, copy, cut, keys without
// text and keys that type no character pass. Other Ctrl combinations are refused. Only a single
// ASCII digit or comma may be typed.
bool TfmNotifiesCfg::edtReceivesKeyPress(const QKeyEvent& key) {
    if (key.matches(QKeySequence::Paste)) return false;
    if (key.key() == Qt::Key_Backspace) return true;
    if (key.matches(QKeySequence::Copy) || key.matches(QKeySequence::Cut)) return true;
    const QString text = key.text();
    if (text.isEmpty() || TypesNoCharacter(key)) return true;  // moving, deleting, dialog keys
    if ((key.modifiers() & Qt::ControlModifier) != 0) return false;
    if (text.size() != 1) return false;
    const QChar c = text[0];
    if (!(c.isDigit() && c.unicode() < 128) && c != u',') return false;
    // Typed text replaces the selection, so selected characters count as room. For example, 80
    // characters with 3 selected leave room 3, and 80 with none selected leave 0.
    const qsizetype room =
        kReceivesLimit - edtReceives->text().size() + edtReceives->selectedText().size();
    return room > 0;
}

bool TfmNotifiesCfg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtReceives) {
        if (event->type() == QEvent::KeyPress &&
            !edtReceivesKeyPress(static_cast<const QKeyEvent&>(*event)))
            return true;
        // Input method events are dropped, so composed text cannot bypass the key checks.
        if (event->type() == QEvent::InputMethod) return true;
    }
    return TChildTabForm::eventFilter(watched, event);
}

void TfmNotifiesCfg::mmoContentChange() {
    const QString text = mmoContent->toPlainText();
    // Characters are counted in the GBK encoding. parts is the count divided by 60, rounded up: 61
    // gives 2, and 0 gives 0.
    const int count = CountMbcsChars(toGbk(text));
    const int parts = (count + 59) / 60;
    lblWordCount->setText(QStringLiteral("字数：%1，条数：%2（60字/条）").arg(count).arg(parts));
    if (rule_ != nullptr) rule_->SetContent(text);
}

}  // namespace yb
