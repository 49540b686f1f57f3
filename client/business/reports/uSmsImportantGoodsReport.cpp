/*
 * A report page for the important-goods code that reuses the custom work report base for its rule
 * list, receivers and timing, and supplies only the rule parameter: the name of one goods item,
 * typed into a line edit or filled from the goods picker. The base calls RuleParam, ShowRuleParam
 * and ValidateRuleParam while it shows, checks and saves a rule. OpenReport sets the code before
 * the rules are loaded and the current one is shown, and ImportantGoodsReportPage returns the page
 * already opened.
 */
#include "client/business/reports/uSmsImportantGoodsReport.h"

#include "client/messaging/send/uSmsSelGoods.h"
#include "client/service/uInfoBox.h"
#include "platform/win/SysUtils.h"

#include "ui_uSmsImportantGoodsReport.h"

namespace yb {

TfrmSmsImportantGoodsReport::TfrmSmsImportantGoodsReport(QWidget* parent)
    : TfrmCustomWorkReport(parent), ui_(std::make_unique<Ui::TfrmSmsImportantGoodsReport>()) {
    ui_->setupUi(this);
    AddListColumns(*ui_->grdReportList, {
                                            {u"ReceiverText", u"接收人", 107, true},
                                            {u"TimeText", u"发送时间", 206, true},
                                            {u"QryParam", u"商品", 77, true},
                                            {u"CustomQueryCode", u"快速查询代码", 64, false},
                                            {u"EnabledText", u"启用", 34, true},
                                        });
    SetUpPage({ui_->grdReportList, ui_->fraSmsReceiver, ui_->fraSmsTiming, ui_->ckEnabled,
               ui_->edtCustomQueryCode, ui_->pnlReportList, ui_->pnlDetail, ui_->btnReportList,
               ui_->btnAdd, ui_->btnDelete, ui_->lblHelp, ui_->pnlHelp, 270});
    // textChanged also fires on setText, so picking a goods item with the button marks the page
    // modified as well.
    QObject::connect(ui_->edtGoodsName, &QLineEdit::textChanged, this, [this] { Modified = true; });
    ConnectGuarded(ui_->btnSave, &QPushButton::clicked, this,
                   &TfrmSmsImportantGoodsReport::btnSaveClick);
    ConnectGuarded(ui_->btnSelGoods, &QPushButton::clicked, this,
                   &TfrmSmsImportantGoodsReport::btnSelGoodsClick);
    ConnectGuarded(ui_->ImgHelp, &QToolButton::clicked, this,
                   &TfrmSmsImportantGoodsReport::ToggleHelp);
}

TfrmSmsImportantGoodsReport::~TfrmSmsImportantGoodsReport() = default;

void TfrmSmsImportantGoodsReport::OpenReport(const QString& code) {
    QueryCode = code;
    LoadRules();
    ShowCurrentRule();
}

void TfrmSmsImportantGoodsReport::btnSelGoodsClick() {
    TGoodsRec goods;
    // A cancelled pick leaves the name as it was; only the item's name is kept, so the rule stores
    // the goods by name.
    if (SelectGoods(goods, QString())) ui_->edtGoodsName->setText(goods.Name);
}

QString TfrmSmsImportantGoodsReport::RuleParam() const {
    // Trimmed, so a name of only spaces counts as empty in ValidateRuleParam.
    return ui_->edtGoodsName->text().trimmed();
}

void TfrmSmsImportantGoodsReport::ShowRuleParam(const QString& param) {
    ui_->edtGoodsName->setText(param);
}

void TfrmSmsImportantGoodsReport::ValidateRuleParam() const {
    if (!RuleParam().isEmpty()) return;
    ShowInfoBox(QStringLiteral("重要商品必须选择！"));
    Abort();
}

std::unique_ptr<QWidget> ImportantGoodsReportPage(QWidget* owner, const QString& code) {
    auto page = std::make_unique<TfrmSmsImportantGoodsReport>(owner);
    page->OpenReport(code);
    return page;
}

}  // namespace yb
