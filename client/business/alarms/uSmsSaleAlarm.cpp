/*
 * Manages the notice instances of one named definition; each instance has receivers, an enabled
 * state and up to three parameter values. TAlarmFamily records set up a page kind: its condition
 * labels, whether a goods or partner picker and a number edit appear, its grid columns and its
 * refusal texts. TfrmSmsAlarmPage serves every kind: Open resolves the definition and its
 * parameter ids, loads the instances into list_ and shows the current one. From the first show,
 * scroll hooks offer to save before leaving a row and show the row arrived at. Saves are planned
 * by PlanAlarmSave.
 */
#include "client/business/alarms/uSmsSaleAlarm.h"

#include "client/business/alarms/uSmsSelPartner.h"
#include "client/messaging/send/uSmsReceiverFrame.h"
#include "client/messaging/send/uSmsSelGoods.h"
#include "client/service/uInfoBox.h"
#include "client/service/uSkinData.h"
#include "client/service/uSmsCom.h"
#include "lib/UIclassic/utlSMSGrid.h"
#include "platform/ui/KeyPress.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/SysUtils.h"
#include "ui_uSmsSaleAlarm.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

#include <limits>
#include <utility>

namespace yb {

// ---- SQL texts ----

QString AlarmDefineSql(const QString& imName) {
    return QStringLiteral(" SELECT Id FROM sms_IMDefine WHERE IMName = %1 ").arg(SqlStr(imName));
}

QString AlarmDefineParamsSql(int defineId) {
    return QStringLiteral(" SELECT Id FROM sms_IMDefineParam WHERE DefineId = %1 ORDER BY Id")
        .arg(SqlInt(defineId));
}

QString AlarmInstancesSql(int defineId) {
    return QStringLiteral(
               " SELECT Id,Phones,State,[Names] FROM sms_IMInstance WHERE DefineId = %1 ")
        .arg(SqlInt(defineId));
}

QString AlarmInstanceParamsSql(int instanceId) {
    return QStringLiteral(
               "SELECT Id,DefineParamId,ParamValue,ParamValueText   FROM "
               "sms_IMInstanceParam  WHERE InstanceID = %1  ORDER BY DefineParamId")
        .arg(SqlInt(instanceId));
}

QString AlarmInstanceUpdateSql(int defineId, const QString& names, const QString& phones,
                               bool enabled, int instanceId) {
    return QStringLiteral(
               "Update sms_IMInstance Set DefineID=%1, [Names]=%2, Phones=%3, State = %4 Where "
               "ID=%5")
        .arg(SqlInt(defineId), SqlStr(names), SqlStr(phones), SqlInt(enabled ? 1 : 0),
             SqlInt(instanceId));
}

QString AlarmParamUpdateSql(const QString& value, const QString& text, int paramRowId) {
    return QStringLiteral(
               "Update sms_IMInstanceParam Set ParamValue=%1, ParamValueText=%2 Where ID=%3 ")
        .arg(SqlStr(value), SqlStr(text), SqlInt(paramRowId));
}

QString AlarmDeleteSql(int instanceId) {
    // The parameter rows are deleted first, then the instance, as two batches split by GO.
    return QStringLiteral(
               "Delete From sms_IMInstanceParam Where InstanceID = %1\rGO\r"
               "Delete From sms_IMInstance Where ID = %1")
        .arg(SqlInt(instanceId));
}

// ---- Rules ----

std::optional<QString> ReadAlarmNumber(const QString& text) {
    // Parsing as 64 bits lets an out-of-range number be refused rather than wrap. For example, "
    // 0012 " gives "12", while "3000000000" and "1.5" give nothing.
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok || value < std::numeric_limits<qint32>::min() ||
        value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return QString::number(value);
}

namespace {

// Ids of a comma list; empty parts are no ids.
QStringList SplitIds(const QString& ids) {
    // For example, ",3,,4" gives 3 and 4, and an empty string gives an empty list.
    return ids.split(u',', Qt::SkipEmptyParts);
}

}  // namespace

TAlarmSavePlan PlanAlarmSave(int defineId, const QString& defineParamIds, int currentId,
                             const QStringList& paramRowIds, const TAlarmInstanceInput& input) {
    // Only checks counts and builds text; nothing is written here.
    TAlarmSavePlan plan;
    const qsizetype count = input.Values.size();
    QStringList defineIds = SplitIds(defineParamIds);
    // A single value needs one definition parameter: the first listed id is taken, or -1 when the
    // definition lists none, and any further ids are ignored.
    if (count == 1) {
        defineIds = QStringList{defineIds.isEmpty() ? QStringLiteral("-1") : defineIds.first()};
    } else if (defineIds.size() != count) {
        plan.Abort = true;
        return plan;
    }
    // A new instance gets no statements; the plan carries only the definition ids for
    // AlarmParamsPacket.
    if (currentId == 0) {
        plan.ParamDefineIds = defineIds;
        return plan;
    }
    // A stored instance needs one parameter row id per value, matched by position to Values and
    // Texts.
    if (paramRowIds.size() != count) {
        plan.Abort = true;
        return plan;
    }
    QStringList statements{
        AlarmInstanceUpdateSql(defineId, input.Names, input.Phones, input.Enabled, currentId)};
    for (qsizetype i = 0; i < count; ++i)
        statements << AlarmParamUpdateSql(input.Values[i], input.Texts[i], paramRowIds[i].toInt());
    // For example, an instance update and two parameter updates become three statements in one
    // text for DoSql.
    plan.Statements = statements.join(QStringLiteral("\rGO\r"));
    return plan;
}

// Builds the one-row packet that DatasetInsertIdentity inserts for a new instance.
QVariant AlarmInstancePacket(int defineId, const TAlarmInstanceInput& input) {
    TStringDataset row;
    row.SetName(QStringLiteral("sms_IMInstance"));
    row.CreateFieldsFromList(QStringLiteral("Name,DefineID,Names,Phones,State"));
    row.Append();
    // Name gets a fixed default text; the other fields come from the definition and the input.
    row.FieldByName(u"Name").SetText(QStringLiteral("未命名"));
    row.FieldByName(u"DefineID").SetText(QString::number(defineId));
    row.FieldByName(u"Names").SetText(input.Names);
    row.FieldByName(u"Phones").SetText(input.Phones);
    row.FieldByName(u"State").SetText(input.Enabled ? QStringLiteral("1") : QStringLiteral("0"));
    row.Post();
    return row.Data();
}

QVariant AlarmParamsPacket(int instanceId, const QStringList& paramDefineIds,
                           const TAlarmInstanceInput& input) {
    TStringDataset rows;
    rows.SetName(QStringLiteral("sms_IMInstanceParam"));
    rows.CreateFieldsFromList(QStringLiteral("InstanceID,DefineParamId,ParamValue,ParamValueText"));
    // One row per definition id; value(i) gives an empty string when the input holds fewer values
    // or texts than ids.
    for (qsizetype i = 0; i < paramDefineIds.size(); ++i) {
        rows.Append();
        rows.FieldByName(u"InstanceID").SetText(QString::number(instanceId));
        rows.FieldByName(u"DefineParamId").SetText(paramDefineIds[i]);
        rows.FieldByName(u"ParamValue").SetText(input.Values.value(i));
        rows.FieldByName(u"ParamValueText").SetText(input.Texts.value(i));
        rows.Post();
    }
    return rows.Data();
}

// ---- Families ----

const TAlarmFamily& SaleAlarmFamily() {
    // Without a title of its own, Open takes the caller's title. With no picker the amount is the
    // only parameter, shown in the grid from Param1Value.
    static const TAlarmFamily family{{},
                                     QStringLiteral("当金额大于"),
                                     {},
                                     {},
                                     QStringLiteral("元时，通知我。"),
                                     TAlarmChooser::None,
                                     true,
                                     {{u"ReceiverText", u"接收人", 170},
                                      {u"Param1Value", u"通知金额", 0},
                                      {u"StateText", u"启用", 44}},
                                     {},
                                     QStringLiteral("金额不能为空"),
                                     QStringLiteral("录入的金额不正确")};
    return family;
}

const TAlarmFamily& StoreAlarmFamily() {
    // Goods picker and no number: the goods item is the only parameter, shown from Param1Text.
    static const TAlarmFamily family{QStringLiteral("商品入库通知："),
                                     QStringLiteral("当商品"),
                                     QStringLiteral("入库时，通知我。"),
                                     {},
                                     {},
                                     TAlarmChooser::Goods,
                                     false,
                                     {{u"ReceiverText", u"接收人", 170},
                                      {u"Param1Text", u"商品名称", 100},
                                      {u"StateText", u"启用", 44}},
                                     QStringLiteral("必须指定入库通知的商品"),
                                     {},
                                     {}};
    return family;
}

const TAlarmFamily& ReceiveFeeAlarmFamily() {
    // Partner picker plus amount: the partner goes to Param1 and the amount to Param2, whose Text
    // the editor reads back.
    static const TAlarmFamily family{QStringLiteral("应收额度超限报警："),
                                     QStringLiteral("当客户"),
                                     QStringLiteral("的应收帐款余额"),
                                     QStringLiteral("大  于"),
                                     QStringLiteral("元时，通知我。"),
                                     TAlarmChooser::Partner,
                                     true,
                                     {{u"ReceiverText", u"接收人", 170},
                                      {u"Param1Text", u"往来单位", 150},
                                      {u"Param2Text", u"通知金额", 80},
                                      {u"StateText", u"启用", 44}},
                                     QStringLiteral("必须指定客户"),
                                     QStringLiteral("应收帐款余额不能为空"),
                                     QStringLiteral("录入的应收帐款余额不正确")};
    return family;
}

const TAlarmFamily& StockAlarmFamily() {
    // Same layout as the receivable family, with a goods picker and a stock quantity.
    static const TAlarmFamily family{QStringLiteral("商品库存报警通知："),
                                     QStringLiteral("当商品"),
                                     QStringLiteral("的库存余量"),
                                     QStringLiteral("小  于"),
                                     QStringLiteral("时，通知我。"),
                                     TAlarmChooser::Goods,
                                     true,
                                     {{u"ReceiverText", u"接收人", 170},
                                      {u"Param1Text", u"商品名称", 150},
                                      {u"Param2Text", u"报警数量", 80},
                                      {u"StateText", u"启用", 44}},
                                     QStringLiteral("必须选择商品"),
                                     QStringLiteral("库存余量不能为空"),
                                     QStringLiteral("录入的库存余量不正确")};
    return family;
}

// The first four names follow the column order of AlarmInstancesSql, which LoadInstances copies by
// position; the rest are filled by code, with three parameter slots.
QString AlarmListFields() {
    return QStringLiteral(
        "Id,Phones,State,Names,ReceiverText,StateText,Param1Id,Param1Value,"
        "Param1Text,Param2Id,Param2Value,Param2Text,Param3Id,Param3Value,"
        "Param3Text");
}

// ---- The page ----

namespace {

QString ParamField(int n, const char* part) {
    // For example, ParamField(2, "Text") gives "Param2Text".
    return QStringLiteral("Param%1%2").arg(n).arg(QLatin1String(part));
}

}  // namespace

TfrmSmsAlarmPage::TfrmSmsAlarmPage(const TAlarmFamily& family, QWidget* parent)
    : TYbExceptionForm(parent), family_(family), ui_(std::make_unique<Ui::TfrmSmsSaleAlarm>()) {
    ui_->setupUi(this);
    lblHintContent = ui_->lblHintContent;
    lblFuncTitle = ui_->lblFuncTitle;
    btnReportList = ui_->btnReportList;
    btnAdd = ui_->btnAdd;
    btnDelete = ui_->btnDelete;
    pnlReportList = ui_->pnlReportList;
    grdAlertList = ui_->grdAlertList;
    pnlDetail = ui_->pnlDetail;
    edtTotal = ui_->edtTotal;
    edtGoods = ui_->edtGoods;
    edtPartners = ui_->edtPartners;
    btnSave = ui_->btnSave;
    fraSmsReceiver = ui_->fraSmsReceiver;
    ckEnabled = ui_->ckEnabled;
    // Makes the form an embeddable child widget rather than a top-level window.
    setWindowFlags(Qt::Widget);

    // The family's condition line.
    if (!family.Title.isEmpty()) lblFuncTitle->setText(family.Title);
    ui_->lblBefore->setText(family.Before);
    ui_->lblMiddle->setText(family.Middle);
    ui_->lblMiddle->setVisible(!family.Middle.isEmpty());
    ui_->lblCompare->setText(family.Compare);
    ui_->lblCompare->setVisible(!family.Compare.isEmpty());
    ui_->lblAfter->setText(family.After);
    ui_->lblAfter->setVisible(!family.After.isEmpty());
    edtTotal->setVisible(family.HasNumber);
    edtGoods->setVisible(family.Chooser == TAlarmChooser::Goods);
    edtPartners->setVisible(family.Chooser == TAlarmChooser::Partner);

    // FormCreate: the instance list.
    list_.CreateFieldsFromList(AlarmListFields());
    source_ = std::make_unique<TDataSource>(&list_);
    grdAlertList->SetOptions(TSMSDbGrid::CommonOptions | dgRowSelect);
    grdAlertList->SetReadOnly(true);
    grdAlertList->SetDefaultRowHeight(24);
    for (const TAlarmFamily::TColumn& setup : family.Columns) {
        TgaColumn& column = grdAlertList->Columns().Add();
        column.SetFieldName(QString::fromUtf16(setup.FieldName));
        column.Title().SetCaption(QString::fromUtf16(setup.Title));
        // A width of 0 keeps the column's default width, as for the sale family's amount column.
        if (setup.Width > 0) column.SetWidth(setup.Width);
    }
    grdAlertList->SetDataSource(source_.get());
    // Cell clicks go to grdAlertListCellClick, which acts only when the clicked row is not the one
    // being edited.
    grdAlertList->OnCellClick = [this](TgaColumn&) {
        RunGuarded([this] { grdAlertListCellClick(); });
    };

    // eventFilter uses these filters to screen keys typed into edtTotal and to turn presses on the
    // picker edit into picks.
    edtTotal->installEventFilter(this);
    edtGoods->installEventFilter(this);
    edtPartners->installEventFilter(this);
    ConnectGuarded(btnReportList, &QPushButton::clicked, this,
                   &TfrmSmsAlarmPage::btnReportListClick);
    ConnectGuarded(btnAdd, &QPushButton::clicked, this, &TfrmSmsAlarmPage::btnAddClick);
    ConnectGuarded(btnDelete, &QPushButton::clicked, this, &TfrmSmsAlarmPage::btnDeleteClick);
    ConnectGuarded(btnSave, &QPushButton::clicked, this, &TfrmSmsAlarmPage::btnSaveClick);
    ConnectGuarded(edtTotal, &QLineEdit::textChanged, this, &TfrmSmsAlarmPage::EditChange);
    ConnectGuarded(edtGoods, &QLineEdit::textChanged, this, &TfrmSmsAlarmPage::EditChange);
    ConnectGuarded(edtPartners, &QLineEdit::textChanged, this, &TfrmSmsAlarmPage::EditChange);
    // Every editor and the checkbox set modified_, which together with the receiver frame's own
    // flag decides whether AskSave and Save do anything.
    ConnectGuarded(ckEnabled, &QCheckBox::clicked, this, &TfrmSmsAlarmPage::EditChange);
}

TfrmSmsAlarmPage::~TfrmSmsAlarmPage() {
    // The hooks capture this, so they are cleared before teardown detaches the grid.
    UnhookScroll();
    grdAlertList->SetDataSource(nullptr);
}

QLineEdit* TfrmSmsAlarmPage::ChooserEdit() const {
    // Returns the edit for the family's picker, or null when the family has none; callers treat
    // null as no picker.
    switch (family_.Chooser) {
        case TAlarmChooser::Goods:
            return edtGoods;
        case TAlarmChooser::Partner:
            return edtPartners;
        case TAlarmChooser::None:
            break;
    }
    return nullptr;
}

void TfrmSmsAlarmPage::Open(const QString& imName, const QString& title, const QString& hint) {
    imName_ = imName;
    hint_ = hint;
    // Only families without their own title take the caller's, with a colon appended.
    if (family_.Title.isEmpty()) lblFuncTitle->setText(title + QStringLiteral("："));
    lblHintContent->setText(QStringLiteral("    ") + hint);

    TClientDataSet rows;
    // The definition name must match exactly one row; otherwise an Exception naming it is thrown
    // and nothing is loaded.
    if (!OpenSql(AlarmDefineSql(imName), rows) || rows.RecordCount() != 1)
        throw Exception(QStringLiteral("内部错误：找不到通知定义“%1”").arg(imName));
    defineId_ = rows.FieldByName(u"Id").AsString().toInt();

    TClientDataSet params;
    // If the query leaves params inactive, defineParamIds_ ends up empty; for one-value families
    // PlanAlarmSave then uses -1.
    OpenSql(AlarmDefineParamsSql(defineId_), params);
    QStringList ids;
    if (params.Active())
        for (params.First(); !params.Eof(); params.Next())
            ids << params.FieldByName(u"Id").AsString();
    // For example, ids 7 and 8 give "7,8", which PlanAlarmSave splits again.
    defineParamIds_ = ids.join(u',');

    // Toggles the list panel through btnReportListClick, which also sizes the detail panel.
    btnReportList->click();
    // LoadInstances clears and restores the scroll hooks itself, so placing the cursor on the
    // first row asks nothing.
    LoadInstances();
    ShowCurrentInstance();
}

void TfrmSmsAlarmPage::showEvent(QShowEvent* event) {
    TYbExceptionForm::showEvent(event);
    // Skin and scroll hooks are installed once, on the first show.
    if (shown_) return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

void TfrmSmsAlarmPage::FormShow() {
    ApplySkin(*this);
    // From here on, moving the list's current row offers to save and then shows the new row.
    HookScroll();
}

bool TfrmSmsAlarmPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtTotal && event->type() == QEvent::KeyPress) {
        // Typed characters only: Ctrl+C, Backspace and the digits pass.
        const auto& key = *static_cast<QKeyEvent*>(event);  // NOLINT: by its type
        const QString text = key.text();
        if (!text.isEmpty() && !TypesNoCharacter(key)) {
            const QChar c = text.front();
            // Returning true swallows the key, so letters and minus signs cannot be typed;
            // ReadAlarmNumber still checks the whole text on save.
            if (c != QChar(3) && c != QChar(8) && !(c >= u'0' && c <= u'9')) return true;
        }
    }
    // A read-only edit has no click of its own: a press opens the picker.
    if (watched == ChooserEdit() && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        RunGuarded([this] { edtChooserClick(); });
        // The press is consumed once the picker has run.
        return true;
    }
    return TYbExceptionForm::eventFilter(watched, event);
}

bool TfrmSmsAlarmPage::IsModified() {
    // The receiver frame tracks its own edits; modified_ covers the other editors.
    return fraSmsReceiver->Modified() || modified_;
}

void TfrmSmsAlarmPage::SaveChanges() {
    Save(true);
}

void TfrmSmsAlarmPage::LoadInstances() {
    // Filling the list shows nothing: the hooks wait until it is filled.
    auto before = std::exchange(list_.BeforeScroll, nullptr);
    auto after = std::exchange(list_.AfterScroll, nullptr);
    const auto rehook = qScopeGuard([&] {
        list_.BeforeScroll = std::move(before);
        list_.AfterScroll = std::move(after);
    });
    list_.DisableControls();
    // Paired by its guard the same way, so the grid is re-enabled even when a query throws.
    const auto enable = qScopeGuard([this] { list_.EnableControls(); });
    TClientDataSet instances;
    OpenSql(AlarmInstancesSql(defineId_), instances);
    if (instances.Active()) {
        for (instances.First(); !instances.Eof(); instances.Next()) {
            list_.Append();
            // Copies fields 0 to 3 by position, which are Id, Phones, State and Names in both the
            // query and AlarmListFields.
            for (int i = 0; i < 4; ++i)
                list_.Field(i).SetText(instances.Field(i).AsString());
            const QString names = list_.FieldByName(u"Names").AsString();
            const QString phones = list_.FieldByName(u"Phones").AsString();
            list_.FieldByName(u"ReceiverText")
                .SetText(TfraSmsReceiver::BuildReceiverText(names, phones));
            // State "1" gets the yes text; any other value gets the no text.
            list_.FieldByName(u"StateText")
                .SetText(list_.FieldByName(u"State").AsString() == u"1" ? QStringLiteral("是")
                                                                        : QStringLiteral("否"));
            // One more query per instance fills its slots in DefineParamId order: the first row
            // goes to Param1, the second to Param2, and so on.
            TClientDataSet params;
            OpenSql(AlarmInstanceParamsSql(list_.FieldByName(u"Id").AsString().toInt()), params);
            if (params.Active()) {
                int n = 1;
                for (params.First(); !params.Eof(); params.Next(), ++n) {
                    list_.FieldByName(ParamField(n, "Id"))
                        .SetText(params.FieldByName(u"Id").AsString());
                    list_.FieldByName(ParamField(n, "Value"))
                        .SetText(params.FieldByName(u"ParamValue").AsString());
                    list_.FieldByName(ParamField(n, "Text"))
                        .SetText(params.FieldByName(u"ParamValueText").AsString());
                }
            }
            list_.Post();
        }
    }
    // Leaves the cursor on the first row for ShowCurrentInstance.
    list_.First();
}

void TfrmSmsAlarmPage::ShowCurrentInstance() {
    // An empty list opens the editors on a new instance.
    if (list_.IsEmpty()) {
        NewInstance();
        return;
    }
    fraSmsReceiver->SetReceivers(list_.FieldByName(u"Names").AsString(),
                                 list_.FieldByName(u"Phones").AsString());
    // Without a picker the number sits in Param1Value. With a picker it is the second parameter,
    // read from Param2Text; for example, the receivable family shows Param2Text.
    const int numberSlot = family_.Chooser == TAlarmChooser::None ? 1 : 2;
    if (QLineEdit* chooser = ChooserEdit()) {
        // The edit shows only the name, so the picked id and name are kept for ReadInput to save.
        itemId_ = list_.FieldByName(u"Param1Value").AsString();
        itemName_ = list_.FieldByName(u"Param1Text").AsString();
        chooser->setText(itemName_);
    }
    if (family_.HasNumber)
        edtTotal->setText(
            list_.FieldByName(ParamField(numberSlot, numberSlot == 1 ? "Value" : "Text"))
                .AsString());
    ckEnabled->setChecked(list_.FieldByName(u"State").AsString() == u"1");
    // currentId_ marks the instance held by the editors; 0 means a new, unsaved one.
    currentId_ = list_.FieldByName(u"Id").AsString().toInt();
    // Cleared last, because the setText calls above fire textChanged, and EditChange then sets
    // modified_.
    modified_ = false;
}

void TfrmSmsAlarmPage::NewInstance() {
    currentId_ = 0;
    itemId_.clear();
    itemName_.clear();
    fraSmsReceiver->SetReceivers({}, {});
    edtTotal->clear();
    edtGoods->clear();
    edtPartners->clear();
    // New instances start enabled.
    ckEnabled->setChecked(true);
    modified_ = false;
}

void TfrmSmsAlarmPage::AskSave() {
    if (!IsModified()) return;
    const int answer =
        ShowMessageBox({QStringLiteral("系统提示"), QStringLiteral("当前数据已经改动，是否保存？"),
                        TMsgIcon::Question, TMsgButtons::YesNoCancel});
    // Cancel ends in Abort. Yes saves before the caller goes on, and No goes on without saving.
    if (answer == IDCANCEL) Abort();
    if (answer == IDYES) SaveChanges();
}

void TfrmSmsAlarmPage::ValidateInput() {
    fraSmsReceiver->ValidateReceivers(false);
    const auto refuse = [](QLineEdit* edit, const QString& text) {
        ShowInfoBox(text);
        edit->setFocus();
        Abort();
    };
    // A family with a picker needs an item chosen.
    if (QLineEdit* chooser = ChooserEdit(); chooser && chooser->text().trimmed().isEmpty())
        refuse(chooser, family_.ChooserEmpty);
    if (!family_.HasNumber) return;
    const QString text = edtTotal->text().trimmed();
    if (text.isEmpty()) refuse(edtTotal, family_.NumberEmpty);
    const std::optional<QString> number = ReadAlarmNumber(text);
    if (!number) refuse(edtTotal, family_.NumberBad);
    // Writes back the normalized number, so " 012" becomes "12" in the edit before ReadInput reads
    // it.
    edtTotal->setText(*number);
}

TAlarmInstanceInput TfrmSmsAlarmPage::ReadInput() const {
    TAlarmInstanceInput input;
    fraSmsReceiver->GetReceivers(input.Names, input.Phones);
    input.Enabled = ckEnabled->isChecked();
    // The picked item comes first and the number second, matching Param1, Param2 and the order of
    // the definition ids.
    if (family_.Chooser != TAlarmChooser::None) {
        input.Values << itemId_;
        input.Texts << itemName_;
    }
    if (family_.HasNumber) {
        input.Values << edtTotal->text();
        // The number is stored as both value and text.
        input.Texts << edtTotal->text();
    }
    return input;
}

QStringList TfrmSmsAlarmPage::StoredParamRowIds() {
    QStringList ids;
    // A new instance, or an id not found in the list, gives no ids.
    if (currentId_ == 0 || !list_.Locate(u"Id", QString::number(currentId_))) return ids;
    // Empty slots are skipped. For example, slots "11", "12" and "" give two ids.
    for (int n = 1; n <= family_.ParamCount(); ++n) {
        const QString id = list_.FieldByName(ParamField(n, "Id")).AsString();
        if (!id.isEmpty()) ids << id;
    }
    return ids;
}

void TfrmSmsAlarmPage::FailBox(const QString& text) {
    ShowMessageBox({QStringLiteral("系统提示"), text, TMsgIcon::Information, TMsgButtons::Ok});
    // Abort after the message stops the save or delete that failed.
    Abort();
}

void TfrmSmsAlarmPage::Save(bool showAfter) {
    // With nothing changed, nothing is validated or written.
    if (!IsModified()) return;
    ValidateInput();
    const TAlarmInstanceInput input = ReadInput();
    // The hooks go off before StoredParamRowIds and UpdateInstanceRow move the cursor with Locate,
    // so the save is not interrupted by save questions or editor reloads; the guard restores them
    // on any exit.
    UnhookScroll();
    const auto rehook = qScopeGuard([this] { HookScroll(); });
    const QStringList rowIds = SaveInstance(input, StoredParamRowIds());
    // showAfter copies the saved data into the list row, then reloads the editors from it; that
    // also resets modified_.
    if (showAfter) UpdateInstanceRow(input, rowIds);
    if (showAfter && !list_.IsEmpty()) ShowCurrentInstance();
}

QStringList TfrmSmsAlarmPage::SaveInstance(const TAlarmInstanceInput& input,
                                           const QStringList& paramRowIds) {
    const TAlarmSavePlan plan =
        PlanAlarmSave(defineId_, defineParamIds_, currentId_, paramRowIds, input);
    // Mismatched parameter counts stop the save before anything is written.
    if (plan.Abort) Abort();
    QStringList rowIds = paramRowIds;
    if (currentId_ == 0) {
        // An empty or unparsable reply becomes 0, which the id <= 0 check refuses.
        const int id =
            DatasetInsertIdentity(QStringLiteral("sms_IMInstance"),
                                  AlarmInstancePacket(defineId_, input), QStringLiteral("ID"))
                .trimmed()
                .toInt();
        if (id <= 0) FailBox(QStringLiteral("保存失败！"));
        try {
            // The reply is a comma list of the new parameter row ids, for example "21,22", kept
            // for the row's Param Id fields.
            rowIds = DatasetInsertIdentity(QStringLiteral("sms_IMInstanceParam"),
                                           AlarmParamsPacket(id, plan.ParamDefineIds, input),
                                           QStringLiteral("ID"))
                         .split(u',', Qt::SkipEmptyParts);
        } catch (...) {
            // An instance without its parameters would never fire, and the page could not
            // save it again: it goes, and the page stays a new one the user can save again.
            try {
                DoSql(AlarmDeleteSql(id));
            } catch (const Exception&) {  // NOLINT(bugprone-empty-catch): the first error is
            }                             // the one to report
            throw;
        }
        // Set only after both inserts, so UpdateInstanceRow appends a row under the new id.
        currentId_ = id;
    } else if (!DoSql(plan.Statements)) {
        FailBox(QStringLiteral("保存失败！"));
    }
    return rowIds;
}

void TfrmSmsAlarmPage::UpdateInstanceRow(const TAlarmInstanceInput& input,
                                         const QStringList& paramRowIds) {
    // A stored instance's row is edited; a just-inserted one is appended.
    if (list_.Locate(u"Id", QString::number(currentId_)))
        list_.Edit();
    else
        list_.Append();
    list_.FieldByName(u"Id").SetText(QString::number(currentId_));
    list_.FieldByName(u"Phones").SetText(input.Phones);
    list_.FieldByName(u"Names").SetText(input.Names);
    list_.FieldByName(u"ReceiverText")
        .SetText(TfraSmsReceiver::BuildReceiverText(input.Names, input.Phones));
    for (int i = 0; i < input.Values.size(); ++i) {
        // value(i) gives an empty id when fewer ids came back than there are values.
        list_.FieldByName(ParamField(i + 1, "Id")).SetText(paramRowIds.value(i).trimmed());
        list_.FieldByName(ParamField(i + 1, "Value")).SetText(input.Values[i]);
        list_.FieldByName(ParamField(i + 1, "Text")).SetText(input.Texts[i]);
    }
    list_.FieldByName(u"State").SetText(input.Enabled ? QStringLiteral("1") : QStringLiteral("0"));
    list_.FieldByName(u"StateText")
        .SetText(input.Enabled ? QStringLiteral("是") : QStringLiteral("否"));
    list_.Post();
}

bool TfrmSmsAlarmPage::DeleteInstance(int id) {
    // Ids below 1 delete nothing, and false tells btnDeleteClick to leave the list alone.
    if (id < 1) return false;
    if (!DoSql(AlarmDeleteSql(id))) FailBox(QStringLiteral("删除失败！"));
    return true;
}

void TfrmSmsAlarmPage::HookScroll() {
    // AskSave runs before the cursor leaves a row, and ShowCurrentInstance runs after it arrives.
    list_.BeforeScroll = [this](TDataSet&) { AskSave(); };
    list_.AfterScroll = [this](TDataSet&) { ShowCurrentInstance(); };
}

void TfrmSmsAlarmPage::UnhookScroll() {
    list_.BeforeScroll = nullptr;
    list_.AfterScroll = nullptr;
}

void TfrmSmsAlarmPage::btnReportListClick() {
    // isVisibleTo(this) reads the panel's own state, so the toggle also works before the page
    // itself is shown.
    const bool show = !pnlReportList->isVisibleTo(this);
    pnlReportList->setVisible(show);
    btnAdd->setVisible(show);
    btnDelete->setVisible(show);
    btnReportList->setText(show ? QStringLiteral("隐藏通知列表") : QStringLiteral("显示通知列表"));
    if (show) {
        // With the list shown, the detail panel is fixed at 250 pixels; hiding the list lets it
        // grow again.
        pnlDetail->setFixedHeight(250);
    } else {
        pnlDetail->setMinimumHeight(0);
        pnlDetail->setMaximumHeight(QWIDGETSIZE_MAX);
    }
}

void TfrmSmsAlarmPage::btnAddClick() {
    // AskSave comes first, so Cancel keeps the edited instance.
    AskSave();
    NewInstance();
}

void TfrmSmsAlarmPage::btnDeleteClick() {
    if (list_.IsEmpty()) return;
    // A new instance in the editors is not the list's row: nothing to delete.
    if (currentId_ == 0) {
        // Reloads the editors from the current row, dropping the unsaved new instance.
        ShowCurrentInstance();
        return;
    }
    if (!DeleteInstance(list_.FieldByName(u"Id").AsString().toInt())) return;
    {
        // The deleted instance is asked nothing: its row goes with the hooks off.
        UnhookScroll();
        const auto rehook = qScopeGuard([this] { HookScroll(); });
        // ShowCurrentInstance then shows the row the cursor lands on, or a new instance if the
        // list is now empty.
        list_.Delete();
    }
    grdAlertList->viewport()->update();
    ShowCurrentInstance();
}

void TfrmSmsAlarmPage::btnSaveClick() {
    Save(true);
}

void TfrmSmsAlarmPage::grdAlertListCellClick() {
    if (list_.IsEmpty()) return;
    const QString id = list_.FieldByName(u"Id").AsString();
    // Clicking the row already in the editors, or a row without an id, does nothing.
    if (id.isEmpty() || id.toInt() == currentId_) return;
    AskSave();
    ShowCurrentInstance();
}

void TfrmSmsAlarmPage::edtChooserClick() {
    TTreeItemRec item;
    // Only families with a picker get here; every chooser other than Partner uses the goods
    // picker.
    const bool chosen =
        family_.Chooser == TAlarmChooser::Partner ? SelectPartner(item, {}) : SelectGoods(item, {});
    // A cancelled pick keeps the previous item.
    if (!chosen) return;
    itemId_ = item.Id;
    itemName_ = item.Name;
    // setText fires textChanged, which marks the page modified.
    ChooserEdit()->setText(item.Name);
}

void TfrmSmsAlarmPage::EditChange() {
    modified_ = true;
}

// ---- The bill-notice page ----

TfrmSmsSaleAlarm::TfrmSmsSaleAlarm(QWidget* parent) : TfrmSmsAlarmPage(SaleAlarmFamily(), parent) {}

void TfrmSmsSaleAlarm::OpenNotify(const QString& imName, const QString& title,
                                  const QString& hint) {
    Open(imName, title, hint);
}

std::unique_ptr<QWidget> CreateSaleAlarmPage(QWidget* /*owner*/, const QString& definitionName,
                                             const QString& title, const QString& hint) {
    // The page is created without a parent and opened before it is returned; if Open throws, the
    // unique_ptr deletes it.
    auto page = std::make_unique<TfrmSmsSaleAlarm>();
    page->OpenNotify(definitionName, title, hint);
    return page;
}

}  // namespace yb
