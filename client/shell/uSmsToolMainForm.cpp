/*
 * Builds the tool window. The constructor gives the tool bar standard icons and guarded handlers,
 * then CreateOutlookBar adds three headers and one button per kBarButtons entry, linking each
 * button to its handler by name. Every page click ends in OpenPage: it locks window updates and
 * asks ClosePage to free the current page, offering to save a modified saveable one. It then
 * builds the new page through a slot of the window table and embeds it in pnlPage. currentPage_,
 * currentKind_ and currentCode_ describe the shown page, so report and rule list buttons can skip
 * reopening it. The first show picks a starting page from pageFlag_.
 */
#include "client/shell/uSmsToolMainForm.h"

#include "client/service/uSmsCom.h"
#include "client/shell/ybCommands.h"
#include "client/shell/ybWindows.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"

#include "ui_uSmsToolMainForm.h"

#include <QStyle>

namespace yb {

namespace {

// Icon edge in pixels, used for the five tool bar buttons.
constexpr int kToolBarImageSize = 32;

// Handed to the partner notify page, and checked with ErpProcExists to decide whether its header
// is shown.
const QString kSalePartnerProcedure = QStringLiteral("YB_SalePartnerNotify");

// The bar's buttons: header, name, caption, hint.
struct TBarButton {
    const char* Header;
    const char* Name;
    const char16_t* Caption;
    const char16_t* Hint;
};

// The order here is the order of the buttons under each header. Name has to match the handlers
// table in CreateOutlookBar and the strings passed to hintOf; otherwise a button gets no handler
// or an empty hint.
const TBarButton kBarButtons[] = {
    {"hdWorkReport", "btnDRJYBG", u"当日经营报告",
     u"    当日经营报告，可以让您收到Brellow产品帐套当天的关键数据报告，让您轻松、及时掌握您企业的"
     u"经营状况，为您的经营管理提供决策参考。数据包括：当日销售收入、销售毛利、回款金额、经营费用"
     u"。"},
    {"hdWorkReport", "btnDZJYBG", u"当周经营报告",
     u"    当周经营报告，可以让您收到Brellow产品帐套当天的关键数据报告，让您轻松、及时掌握您企业的"
     u"经营状况，为您的经营管理提供决策参考。数据包括：当周销售收入、销售毛利、回款金额、经营费用"
     u"。"},
    {"hdWorkReport", "btnDYJYBG", u"当月经营报告",
     u"    当月经营报告，可以让您收到Brellow产品帐套当天的关键数据报告，让您轻松、及时掌握您企业的"
     u"经营状况，为您的经营管理提供决策参考。数据包括：当月销售收入、销售毛利、回款金额、经营费用"
     u"。"},
    {"hdWorkReport", "btnZYSPBG", u"重要商品报告", u""},
    {"hdWorkReport", "btnYJYH", u"现金银行报告",
     u"    现金银行报告，可以向您报告当前Brellow帐套的现金银行余额，让您对企业的流动资产状况有一个"
     u"及时的掌握。"},
    {"hdWorkReport", "btnMoreReport", u"更多经营报告", u""},
    {"hdChangeNotify", "btnSaleBill", u"大额销售通知",
     u"将达到或超过设定金额的销售单信息，通过短信发送到您的指定手机上。"},
    {"hdChangeNotify", "btnReceiveBill", u"大额收款通知",
     u"将达到或超过设定金额的收款单信息，通过短信发送到您的指定手机上。"},
    {"hdChangeNotify", "btnPayBill", u"大额付款通知",
     u"将达到或超过设定金额的付款单信息，通过短信发送到您的指定手机上。"},
    {"hdChangeNotify", "btnFeeBill", u"大额费用通知",
     u"将达到或超过设定金额的费用单信息，通过短信发送到您的指定手机上。"},
    {"hdChangeNotify", "btnGoodsStockIn", u"商品入库通知",
     u"将发生入库的指定商品的入库信息，通过短信发送到您指定手机上。注意：此处的入库特指由进货单产生"
     u"的商品信息。"},
    {"hdChangeNotify", "btnReceivableMoney", u"应收超限报警",
     u"将超过应收额度上限的客户往来账款数据发送到指定手机。"},
    {"hdChangeNotify", "btnStockAlarm", u"库存报警通知",
     u"及时将库存数量低于预设数量的商品信息发送到您的指定手机。"},
    {"hdPartnerNotify", "btnSalePartnerNotify", u"销售成交客户回访",
     u"通过启用销售客户回访，Quillet可以在销售单过帐后自动将你设置的回访内容通过短信发送到客户手"
     u"机上。"},
};

// Linear search by Name; an unknown name gives an empty string, the same as the entries whose hint
// is empty.
QString hintOf(const char* button) {
    for (const TBarButton& entry : kBarButtons)
        if (qstrcmp(entry.Name, button) == 0) return QString::fromUtf16(entry.Hint);
    return {};
}

// Window updates stay off while the page changes, and come back also on failure.
class TUpdatesLocked {
public:
    // Painting goes off here and back on in the destructor, so an exception from ClosePage or a
    // page factory still turns updates on again.
    explicit TUpdatesLocked(QWidget& window) : window_(window) { window_.setUpdatesEnabled(false); }
    ~TUpdatesLocked() { window_.setUpdatesEnabled(true); }
    TUpdatesLocked(const TUpdatesLocked&) = delete;
    TUpdatesLocked& operator=(const TUpdatesLocked&) = delete;

private:
    QWidget& window_;
};

}  // namespace

TgaSMSHeader::TgaSMSHeader(QWidget* parent) : TgaOutlookHeader(parent) {
    // kBackground is written as 0xRRGGBB, the order QColor expects.
    SetBackgroundColor(QColor(kBackground));
}

TgaSMSOutlookBar::TgaSMSOutlookBar(QWidget* parent) : TgaOutlookBar(parent) {
    SetStylePreset(11);
    SetLeftButtonSpace(20);
}

TgaOutlookHeader* TgaSMSOutlookBar::CreateHeader() {
    // The bar gets its headers through this override; each new header is parented to the bar.
    return new TgaSMSHeader(this);  // NOLINT: owned by the bar
}

TfrmSmsToolMainForm::TfrmSmsToolMainForm(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsToolMainForm>()) {
    ui_->setupUi(this);
    KeepOpenOnEscape();
    const QStyle* style = this->style();
    const std::pair<QToolButton*, QStyle::StandardPixmap> tools[] = {
        {ui_->btnSetQueryDB, QStyle::SP_DriveHDIcon},
        {ui_->btnSetAccount, QStyle::SP_DirHomeIcon},
        {ui_->btnMobileQuery, QStyle::SP_FileDialogContentsView},
        {ui_->btnMobileQueryHistory, QStyle::SP_FileDialogDetailedView},
        {ui_->btnHelp, QStyle::SP_DialogHelpButton}};
    // Each tool button gets its style icon at kToolBarImageSize on both sides.
    for (const auto& [button, pixmap] : tools) {
        button->setIcon(style->standardIcon(pixmap));
        button->setIconSize({kToolBarImageSize, kToolBarImageSize});
    }
    ConnectGuarded(ui_->btnSetQueryDB, &QToolButton::clicked, this,
                   &TfrmSmsToolMainForm::btnSetQueryDBClick);
    ConnectGuarded(ui_->btnSetAccount, &QToolButton::clicked, this,
                   &TfrmSmsToolMainForm::btnSetAccountClick);
    ConnectGuarded(ui_->btnMobileQuery, &QToolButton::clicked, this,
                   &TfrmSmsToolMainForm::btnMobileQueryClick);
    ConnectGuarded(ui_->btnMobileQueryHistory, &QToolButton::clicked, this,
                   &TfrmSmsToolMainForm::btnMobileQueryHistoryClick);
    ConnectGuarded(ui_->btnHelp, &QToolButton::clicked, this, &TfrmSmsToolMainForm::btnHelpClick);
    // Comes after setupUi, because it fills the bar that setupUi created.
    CreateOutlookBar();
}

TfrmSmsToolMainForm::~TfrmSmsToolMainForm() = default;

TgaSMSOutlookBar& TfrmSmsToolMainForm::OutlookBar() const {
    // The bar is created by setupUi as a TgaSMSOutlookBar and lives as long as the form.
    return *ui_->OutlookBar;
}

void TfrmSmsToolMainForm::CreateOutlookBar() {
    TgaSMSOutlookBar& bar = OutlookBar();
    const QStyle* style = this->style();
    // The headers must exist before the loop below, which looks each one up by the Header key of
    // its entry.
    bar.AddHeader(QStringLiteral("hdWorkReport"), QStringLiteral("经营报告"),
                  style->standardIcon(QStyle::SP_FileDialogListView));
    bar.AddHeader(QStringLiteral("hdChangeNotify"), QStringLiteral("变动通知"),
                  style->standardIcon(QStyle::SP_MessageBoxInformation));
    bar.AddHeader(QStringLiteral("hdPartnerNotify"), QStringLiteral("回访客户"),
                  style->standardIcon(QStyle::SP_DirHomeIcon));
    using THandler = void (TfrmSmsToolMainForm::*)();
    // Maps each button name to its handler; a name missing here gives a button that does nothing
    // when clicked.
    const std::pair<const char*, THandler> handlers[] = {
        {"btnDRJYBG", &TfrmSmsToolMainForm::btnDRJYBGClick},
        {"btnDZJYBG", &TfrmSmsToolMainForm::btnDZJYBGClick},
        {"btnDYJYBG", &TfrmSmsToolMainForm::btnDYJYBGClick},
        {"btnZYSPBG", &TfrmSmsToolMainForm::btnZYSPBGClick},
        {"btnYJYH", &TfrmSmsToolMainForm::btnYJYHClick},
        {"btnMoreReport", &TfrmSmsToolMainForm::btnMoreReportClick},
        {"btnSaleBill", &TfrmSmsToolMainForm::btnSaleBillClick},
        {"btnReceiveBill", &TfrmSmsToolMainForm::btnReceiveBillClick},
        {"btnPayBill", &TfrmSmsToolMainForm::btnPayBillClick},
        {"btnFeeBill", &TfrmSmsToolMainForm::btnFeeBillClick},
        {"btnGoodsStockIn", &TfrmSmsToolMainForm::btnGoodsStockInClick},
        {"btnReceivableMoney", &TfrmSmsToolMainForm::btnReceivableMoneyClick},
        {"btnStockAlarm", &TfrmSmsToolMainForm::btnStockAlarmClick},
        {"btnSalePartnerNotify", &TfrmSmsToolMainForm::OutlookBarHeaders2Buttons0Click}};
    // Every bar button shares this one arrow icon.
    const QIcon image = style->standardIcon(QStyle::SP_ArrowRight);
    for (const TBarButton& entry : kBarButtons) {
        TgaOutlookHeader* header = bar.Header(QString::fromLatin1(entry.Header));
        TgaOutlookButton* button =
            header->AddButton(QString::fromLatin1(entry.Name), QString::fromUtf16(entry.Caption),
                              QString::fromUtf16(entry.Hint), image);
        // Matches by name against every handler pair, so a duplicated name here would connect two
        // handlers.
        for (const auto& [name, handler] : handlers)
            if (qstrcmp(name, entry.Name) == 0)
                ConnectGuarded(button, &QToolButton::clicked, this, handler);
    }
}

// ---- Pages ----

bool TfrmSmsToolMainForm::ClosePage() {
    // With no page, closing always succeeds.
    if (!currentPage_) return true;
    // Only pages that implement ISaveableForm are asked; any other page is dropped without a
    // question.
    auto* saveable = dynamic_cast<ISaveableForm*>(currentPage_.get());
    if (saveable && saveable->IsModified()) {
        const int answer = ShowMessageBox({QStringLiteral("系统提示"),
                                           QStringLiteral("当前数据已经改动，是否保存？"),
                                           TMsgIcon::Question, TMsgButtons::YesNoCancel});
        // Cancel keeps the page and stops the caller: OpenPage opens nothing, and reject leaves
        // the window open.
        if (answer == IDCANCEL) return false;
        // A failing save leaves the page in place.
        if (answer == IDYES) saveable->SaveChanges();
    }
    // Resetting deletes the widget, which also takes it out of layPage; a "No" answer reaches here
    // with its changes dropped.
    currentPage_.reset();
    currentKind_ = TPageKind::None;
    currentCode_.clear();
    return true;
}

bool TfrmSmsToolMainForm::IsCurrentReport(const QString& code) const {
    // The kind must match as well, so the partner notify page, a Notice opened with a code, never
    // counts as a report with that code.
    return currentPage_ && currentKind_ == TPageKind::Report && currentCode_ == code;
}

void TfrmSmsToolMainForm::OpenPage(TPageKind kind, const QString& code, bool slotWired,
                                   const std::function<std::unique_ptr<QWidget>()>& create) {
    // The page of a later module: without it the button does nothing.
    if (!slotWired) return;
    // Held for the whole body, so updates come back on at every early return as well.
    const TUpdatesLocked locked(*this);
    if (!ClosePage()) return;
    // The factory runs only after the old page is freed; if it returns null, the area stays empty
    // with currentKind_ at None.
    std::unique_ptr<QWidget> page = create();
    if (!page) return;
    // Reparented into pnlPage as a plain child widget rather than a window, before it joins
    // layPage.
    page->setParent(ui_->pnlPage, Qt::Widget);
    ui_->layPage->addWidget(page.get());
    // The form keeps its own ownership in currentPage_ even though Qt also parents the page;
    // ClosePage frees it with reset.
    currentPage_ = std::move(page);
    currentKind_ = kind;
    currentCode_ = code;
    currentPage_->show();
}

void TfrmSmsToolMainForm::OpenWorkReport(const QString& code, const QString& hint) {
    const auto& slot = Windows().WorkReportPage;
    // The lambda captures the slot by reference; this holds because OpenPage calls create before
    // it returns.
    OpenPage(TPageKind::Report, code, static_cast<bool>(slot),
             [&] { return slot(this, code, hint); });
}

void TfrmSmsToolMainForm::OpenImportantGoodsReport(const QString& code) {
    const auto& slot = Windows().ImportantGoodsReportPage;
    OpenPage(TPageKind::Report, code, static_cast<bool>(slot), [&] { return slot(this, code); });
}

void TfrmSmsToolMainForm::OpenRuleList() {
    const auto& slot = Windows().RuleListPage;
    // The rule list carries no code; btnMoreReportClick checks only its kind.
    OpenPage(TPageKind::RuleList, QString(), static_cast<bool>(slot), [&] { return slot(this); });
}

void TfrmSmsToolMainForm::OpenSaleAlarm(const QString& definitionName, const QString& title,
                                        const QString& hint) {
    const auto& slot = Windows().SaleAlarmPage;
    // Notice pages get an empty code and are never checked before opening, so each click on a
    // notice button rebuilds its page.
    OpenPage(TPageKind::Notice, QString(), static_cast<bool>(slot),
             [&] { return slot(this, definitionName, title, hint); });
}

void TfrmSmsToolMainForm::OpenStoreAlarm(const QString& definitionName, const QString& hint) {
    const auto& slot = Windows().StoreAlarmPage;
    OpenPage(TPageKind::Notice, QString(), static_cast<bool>(slot),
             [&] { return slot(this, definitionName, hint); });
}

void TfrmSmsToolMainForm::OpenReceiveFeeAlarm(const QString& definitionName, const QString& hint) {
    const auto& slot = Windows().ReceiveFeeAlarmPage;
    OpenPage(TPageKind::Notice, QString(), static_cast<bool>(slot),
             [&] { return slot(this, definitionName, hint); });
}

void TfrmSmsToolMainForm::OpenStockAlarm(const QString& definitionName, const QString& hint) {
    const auto& slot = Windows().StockAlarmPage;
    OpenPage(TPageKind::Notice, QString(), static_cast<bool>(slot),
             [&] { return slot(this, definitionName, hint); });
}

void TfrmSmsToolMainForm::OpenSalePartnerNotify(const QString& code, const QString& name,
                                                const QString& hint, const QString& procedure) {
    const auto& slot = Windows().SalePartnerNotifyPage;
    OpenPage(TPageKind::Notice, code, static_cast<bool>(slot),
             [&] { return slot(this, code, name, hint, procedure); });
}

void TfrmSmsToolMainForm::OpenReport(const QString& code, const QString& hint) {
    // Clicking the report already on show does nothing, and nothing asks about saving.
    if (IsCurrentReport(code)) return;
    OpenWorkReport(code, hint);
}

void TfrmSmsToolMainForm::OpenBillNotice(const char* button, const QString& definitionName,
                                         const QString& hint) {
    // The caption of the button is the page title, so btnSaleBill passes its kBarButtons caption.
    const TgaOutlookButton* clicked =
        OutlookBar().Header(QStringLiteral("hdChangeNotify"))->Button(QString::fromLatin1(button));
    OpenSaleAlarm(definitionName, clicked->text(), hint);
}

// ---- Bar buttons ----

void TfrmSmsToolMainForm::btnDRJYBGClick() {
    OpenReport(QStringLiteral("DRJYBG"), hintOf("btnDRJYBG"));
}

void TfrmSmsToolMainForm::btnDZJYBGClick() {
    OpenReport(QStringLiteral("DZJYBG"), hintOf("btnDZJYBG"));
}

void TfrmSmsToolMainForm::btnDYJYBGClick() {
    OpenReport(QStringLiteral("DYJYBG"), hintOf("btnDYJYBG"));
}

void TfrmSmsToolMainForm::btnZYSPBGClick() {
    const QString code = QStringLiteral("ZYSPBG");
    if (IsCurrentReport(code)) return;
    OpenImportantGoodsReport(code);
}

void TfrmSmsToolMainForm::btnYJYHClick() {
    // The report code here differs from the button name; the hint is looked up by the button name.
    OpenReport(QStringLiteral("XJYH"), hintOf("btnYJYH"));
}

void TfrmSmsToolMainForm::btnMoreReportClick() {
    // The rule list has no code, so its kind alone tells whether it is already shown.
    if (currentPage_ && currentKind_ == TPageKind::RuleList) return;
    OpenRuleList();
}

void TfrmSmsToolMainForm::btnSaleBillClick() {
    OpenBillNotice("btnSaleBill", QStringLiteral("大额销售通知"), hintOf("btnSaleBill"));
}

void TfrmSmsToolMainForm::btnReceiveBillClick() {
    OpenBillNotice("btnReceiveBill", QStringLiteral("大额收款通知"), hintOf("btnReceiveBill"));
}

void TfrmSmsToolMainForm::btnPayBillClick() {
    OpenBillNotice("btnPayBill", QStringLiteral("大额付款通知"), hintOf("btnPayBill"));
}

void TfrmSmsToolMainForm::btnFeeBillClick() {
    OpenBillNotice("btnFeeBill", QStringLiteral("大额费用通知"), hintOf("btnFeeBill"));
}

void TfrmSmsToolMainForm::btnGoodsStockInClick() {
    OpenStoreAlarm(QStringLiteral("商品入库通知"), hintOf("btnGoodsStockIn"));
}

void TfrmSmsToolMainForm::btnReceivableMoneyClick() {
    OpenReceiveFeeAlarm(QStringLiteral("应收额度超限报警"), hintOf("btnReceivableMoney"));
}

void TfrmSmsToolMainForm::btnStockAlarmClick() {
    OpenStockAlarm(QStringLiteral("商品库存报警通知"), hintOf("btnStockAlarm"));
}

void TfrmSmsToolMainForm::OutlookBarHeaders2Buttons0Click() {
    // XSCJKFHF becomes currentCode_ under the Notice kind, which no check reads, so each click
    // reopens the page.
    OpenSalePartnerNotify(QStringLiteral("XSCJKFHF"), QStringLiteral("销售成交客户回访"),
                          hintOf("btnSalePartnerNotify"), kSalePartnerProcedure);
}

// ---- Showing and closing ----

void TfrmSmsToolMainForm::showEvent(QShowEvent* event) {
    TYbExceptionForm::showEvent(event);
    // shown_ limits FormShow to the first show; showing the window again keeps the current page.
    if (shown_) return;
    shown_ = true;
    // Guarded, so a failure while building the first page is handled by the guard and doesn't
    // leave the event handler.
    RunGuarded([this] { FormShow(); });
}

void TfrmSmsToolMainForm::FormShow() {
    TgaSMSOutlookBar& bar = OutlookBar();
    // pageFlag_ equal to kToolPageNotices starts on the change notices with the sale bill page;
    // any other value starts on the work reports with the daily report.
    if (pageFlag_ == kToolPageNotices) {
        bar.OpenHeader(bar.Header(QStringLiteral("hdChangeNotify")));
        btnSaleBillClick();
    } else {
        bar.OpenHeader(bar.Header(QStringLiteral("hdWorkReport")));
        btnDRJYBGClick();
    }
    // Also run again after the query database changes in btnSetQueryDBClick.
    ApplyVisibilityRules();
}

void TfrmSmsToolMainForm::ApplyVisibilityRules() {
    TgaSMSOutlookBar& bar = OutlookBar();
    bar.Header(QStringLiteral("hdChangeNotify"))
        ->Button(QStringLiteral("btnReceiveBill"))
        ->setVisible(!ErpVersionStartsWith(QStringLiteral("wexo3")));
    // The whole header, with its single button, disappears when the procedure is not found.
    bar.Header(QStringLiteral("hdPartnerNotify"))->setVisible(ErpProcExists(kSalePartnerProcedure));
}

bool TfrmSmsToolMainForm::FormCloseQuery() {
    return ClosePage();
}

void TfrmSmsToolMainForm::reject() {
    bool canClose = false;
    // canClose stays false if FormCloseQuery throws, so an error while saving keeps the window
    // open.
    RunGuarded([&] { canClose = FormCloseQuery(); });
    if (canClose) TYbExceptionForm::reject();
}

// ---- Tool bar ----

void TfrmSmsToolMainForm::btnSetQueryDBClick() {
    CmdSetQueryDB();
    // Run again because the edition and procedure checks depend on the database just chosen.
    ApplyVisibilityRules();
}

void TfrmSmsToolMainForm::btnSetAccountClick() {
    CmdSetSmsAccount();
}

void TfrmSmsToolMainForm::btnMobileQueryClick() {
    CmdMobileQuery();
}

void TfrmSmsToolMainForm::btnMobileQueryHistoryClick() {
    CmdMobileQueryHistory();
}

void TfrmSmsToolMainForm::btnHelpClick() {
    OpenOnlineHelp();
}

void ShowToolWindow(int pageFlag) {
    // A stack object: the window has no owner and is destroyed when ExecModal returns. SetPageFlag
    // must come first, since FormShow reads the flag on the first show.
    TfrmSmsToolMainForm form;
    form.SetPageFlag(pageFlag);
    ExecModal(form);
}

}  // namespace yb
