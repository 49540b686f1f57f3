/*
 * Builds the SQL texts for general report rules and runs the modal editor that loads, checks and
 * writes one rule. ShowRuleEditor sets the rule id, then titles, resets and loads the editor
 * before showing it, and reads Saved after it closes. Saving goes through StoreRule, which checks
 * the name, module, receivers, parameter and weekdays in that order before one insert or update.
 * The parameter check looks up the module's procedure by query code and runs it once with the
 * parameter. The three radio buttons each show one timing panel through their toggled handlers.
 */
#include "client/business/reports/uSmsRuleMod.h"

#include "client/business/reports/uSmsCustomWorkReport.h"
#include "client/business/uSmsNameSetSel.h"
#include "client/messaging/send/uSmsReceiverFrame.h"
#include "client/service/uSmsCom.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TimeEdit.h"
#include "platform/win/Clock.h"
#include "platform/win/DateTime.h"
#include "platform/win/Finally.h"
#include "platform/win/SysUtils.h"

#include "ui_uSmsRuleMod.h"

#include <QRegularExpression>

namespace yb {

namespace {

void ShowBox(const QString& caption, const QString& text) {
    ShowMessageBox({caption, text, TMsgIcon::Information, TMsgButtons::Ok});
}

// A procedure name as the ERP database spells one; anything else never reaches it.
bool IsProcedureName(const QString& name) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    return plain.match(name).hasMatch();
}

}  // namespace

// The list leaves out rules whose query code is among the report codes, which belong to built-in
// reports.
QString RuleListSql() {
    return Format(
        u"select RuleID,RuleName,code.QRYNAME as QRYNAME,Phones,SendCount, "
        u"CustomQueryCode,Enabled from Sms_SetSendRule send left join  "
        u"sms_QueryCode_Set code on send.codeid = code.codeid  where QryCode not in "
        u"(%s) order by RuleID",
        {GetReportCodeList()});
}

QString DeleteRuleBatchSql(int ruleId) {
    const QString id = SqlInt(ruleId);
    // Two statements split by GO; the second removes only the rule's plans in State 0, so plans in
    // any other state stay.
    return QStringLiteral("delete from Sms_SetSendRule where Ruleid = ") + id +
           QStringLiteral("\rGO\r") +
           QStringLiteral(" delete from Sms_SendPlan where State = 0 and Ruleid = ") + id;
}

QString LoadRuleSql(int ruleId) {
    return QStringLiteral(
               "select RuleName,code.QryCode, code.QRYNAME ,send.[Names],Phones,"
               "QryParam,BeginDate,EndDate,SendTime, TimeMode,[Interval],[Weeks],"
               "send.codeid,CustomQueryCode,[Enabled] from Sms_SetSendRule send left "
               "join  sms_QueryCode_Set code on send.codeid = code.codeid where "
               "ruleid = ") +
           SqlInt(ruleId);
}

QString InsertRuleSql(const TGeneralRule& r) {
    // The thirteen values follow the column list in order; Enabled is stored as 1 or 0.
    return Format(
        u" INSERT INTO Sms_SetSendRule([RuleName],[CodeID],[Phones],   "
        u"[QryParam],[BeginDate],[EndDate],[SendTime],[TimeMode],[Interval],   "
        u"[Weeks],[CustomQueryCode],[Enabled],[Names])  VALUES    "
        u"(%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s,%s) ",
        {SqlStr(r.RuleName), SqlInt(r.CodeId), SqlStr(r.Phones), SqlStr(r.QryParam),
         SqlStr(r.BeginDate), SqlStr(r.EndDate), SqlStr(r.SendTime), SqlInt(r.TimeMode),
         SqlInt(r.Interval), SqlStr(r.Weeks), SqlStr(r.CustomQueryCode), SqlInt(r.Enabled ? 1 : 0),
         SqlStr(r.Names)});
}

QString UpdateRuleSql(int ruleId, const TGeneralRule& r) {
    // Every update also clears CurrSend and sets SendCount back to 0, so an edited rule starts
    // counting its sends again.
    return Format(
        u" UPDATE Sms_SetSendRule SET [RuleName]=%s,[CodeID]=%s,[Phones]=%s,   "
        u"[QryParam]=%s,[BeginDate]=%s,[EndDate]=%s,[SendTime]=%s,   "
        u"[TimeMode]=%s,[CurrSend]=%s,[SendCount]=0,[Interval]=%s,   "
        u"[weeks]=%s,[CustomQueryCode]=%s,[Enabled]=%s,[Names]=%s  WHERE [RuleID]=%s ",
        {SqlStr(r.RuleName), SqlInt(r.CodeId), SqlStr(r.Phones), SqlStr(r.QryParam),
         SqlStr(r.BeginDate), SqlStr(r.EndDate), SqlStr(r.SendTime), SqlInt(r.TimeMode),
         SqlStr(QString()), SqlInt(r.Interval), SqlStr(r.Weeks), SqlStr(r.CustomQueryCode),
         SqlInt(r.Enabled ? 1 : 0), SqlStr(r.Names), SqlInt(ruleId)});
}

QString ModuleProcedureSql(const QString& qryCode) {
    return QStringLiteral(" SELECT PROCNAME FROM SMS_QUERYCODE_SET WHERE QRYCODE = ") +
           SqlStr(qryCode);
}

QString ParamTestSql(const QString& param, const QString& procedure) {
    // The batch puts the trimmed parameter into @VALUE, runs the procedure with @VALUE as an
    // output argument and selects the procedure name beside the value it left; CheckQueryParam
    // reads that value as the second field.
    return Format(
        u" DECLARE @VALUE VARCHAR(500) \r SELECT @VALUE = %s \r EXEC %s @VALUE OUTPUT "
        u"\r SELECT %s,@VALUE ",
        {SqlStr(param.trimmed()), procedure, SqlStr(procedure)});
}

TfrmSmsRuleMod::TfrmSmsRuleMod(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsRuleMod>()) {
    ui_->setupUi(this);
    KeepSizeOnceShown(*this);
    SelectSectionOnClick(*ui_->DateTimePicker3);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // A new rule starts at the current time of day.
    ui_->DateTimePicker3->setTime(ToQDateTime(Now()).time());
    ConnectGuarded(ui_->Button1, &QPushButton::clicked, this, &TfrmSmsRuleMod::Button1Click);
    ConnectGuarded(ui_->Button2, &QPushButton::clicked, this, &TfrmSmsRuleMod::Button2Click);
    ConnectGuarded(ui_->Button3, &QPushButton::clicked, this, &TfrmSmsRuleMod::Button3Click);
    ConnectGuarded(ui_->Button4, &QPushButton::clicked, this, &TfrmSmsRuleMod::Button4Click);
    ConnectGuarded(ui_->RadioButton1, &QRadioButton::toggled, this,
                   &TfrmSmsRuleMod::RadioButton1Click);
    ConnectGuarded(ui_->RadioButton2, &QRadioButton::toggled, this,
                   &TfrmSmsRuleMod::RadioButton2Click);
    ConnectGuarded(ui_->RadioButton3, &QRadioButton::toggled, this,
                   &TfrmSmsRuleMod::RadioButton3Click);
}

TfrmSmsRuleMod::~TfrmSmsRuleMod() = default;

void TfrmSmsRuleMod::SetEditorTitle() {
    const QString title =
        RuleId == 0 ? QStringLiteral("新增经营报告") : QStringLiteral("修改经营报告");
    setWindowTitle(title);
    ui_->lblTitle->setText(title);
}

// toggled fires for the button turned off as well as the one turned on, so each panel follows its
// own button.
void TfrmSmsRuleMod::RadioButton1Click() {
    ui_->Panel4->setVisible(ui_->RadioButton1->isChecked());
}

void TfrmSmsRuleMod::RadioButton2Click() {
    ui_->Panel5->setVisible(ui_->RadioButton2->isChecked());
}

void TfrmSmsRuleMod::RadioButton3Click() {
    ui_->Panel6->setVisible(ui_->RadioButton3->isChecked());
}

// Day mode with no weekday ticked is what a new rule shows and what a stored rule with an unknown
// TimeMode keeps.
void TfrmSmsRuleMod::ResetEditor() {
    CodeId = 0;
    ui_->RadioButton1->setChecked(true);
    ui_->Panel4->setVisible(true);
    ui_->Panel5->setVisible(false);
    ui_->Panel6->setVisible(false);
    for (QCheckBox* box : {ui_->CheckBox1, ui_->CheckBox2, ui_->CheckBox3, ui_->CheckBox4,
                           ui_->CheckBox5, ui_->CheckBox6, ui_->CheckBox7})
        box->setChecked(false);
}

void TfrmSmsRuleMod::LoadRule() {
    if (RuleId == 0) return;
    TClientDataSet rule;
    OpenSql(LoadRuleSql(RuleId), rule);
    // A rule id with no row leaves the reset editor as it is.
    if (rule.IsEmpty()) return;
    const auto text = [&rule](const char16_t* field) { return rule.FieldByName(field).AsString(); };
    ui_->edname->setText(text(u"RuleName"));
    ui_->fraSmsReceiver->SetReceivers(text(u"Names"), text(u"Phones"));
    QryCode = text(u"QryCode");
    ui_->edmodel->setText(text(u"QRYNAME"));
    ui_->Edparm->setText(text(u"QryParam"));
    ui_->edtCustomQueryCode->setText(text(u"CustomQueryCode"));
    // A time that does not read opens as midnight rather than keeping the rule from opening.
    TDateTime sendTime;
    ui_->DateTimePicker3->setTime(
        TryStrToDateTime(text(u"SendTime"), sendTime) ? ToQDateTime(sendTime).time() : QTime(0, 0));
    CodeId = text(u"codeid").toInt();
    ui_->ckEnabled->setChecked(text(u"Enabled").toInt() == 1);
    const int interval = text(u"Interval").toInt();
    // Checking a radio button fires its toggled handler, which shows the matching panel; the
    // interval goes only to that mode's spin box.
    switch (text(u"TimeMode").toInt()) {
        case 0:
            ui_->SpinEdit4->setValue(interval);
            ui_->RadioButton1->setChecked(true);
            break;
        case 1: {
            const QString weeks = text(u"Weeks");
            // Character k of Weeks sets box k+1 when it is '1': "0100010" ticks CheckBox2 and
            // CheckBox6.
            QCheckBox* boxes[] = {ui_->CheckBox1, ui_->CheckBox2, ui_->CheckBox3, ui_->CheckBox4,
                                  ui_->CheckBox5, ui_->CheckBox6, ui_->CheckBox7};
            // A text too short for a box leaves it clear.
            for (int k = 0; k < 7; ++k)
                boxes[k]->setChecked(k < weeks.size() && weeks[k] == u'1');
            ui_->SpinEdit5->setValue(interval);
            ui_->RadioButton2->setChecked(true);
            break;
        }
        case 2:
            ui_->SpinEdit6->setValue(interval);
            ui_->RadioButton3->setChecked(true);
            break;
        default:
            break;
    }
}

void TfrmSmsRuleMod::Button1Click() {
    int codeId = 0;
    QString code, name, params;
    // A cancelled choice keeps the module chosen before.
    if (!SelectQueryModule(codeId, code, name, false, params)) return;
    CodeId = codeId;
    QryCode = code;
    ui_->edmodel->setText(name);
    // The parameter help is shown only after a choice here, not for a loaded rule.
    ui_->lbParms->setText(QStringLiteral("参数说明：") +
                          (params.isEmpty() ? QStringLiteral("此模块不需要参数") : params));
    ui_->lbParms->show();
}

bool TfrmSmsRuleMod::CheckQueryParam(bool saving) {
    // Saving and testing share the checks and differ only in the failure text and in the success
    // box, which only a test shows.
    const QString failure =
        saving ? QStringLiteral("参数验证出错。存盘失败") : QStringLiteral("查询参数验证失败。");
    const auto fail = [&failure] {
        ShowBox(QStringLiteral("提示"), failure);
        return false;
    };
    // No module gives false without a message; StoreRule checks this first with its own message.
    if (CodeId == 0) return false;
    TClientDataSet found;
    // Thrown errors end in the same failure message as a false return.
    try {
        if (!OpenSql(ModuleProcedureSql(QryCode), found)) return fail();
    } catch (const std::exception&) {
        return fail();
    }
    YB_ASSERT(!found.IsEmpty());
    const QString procedure = found.Field(0).AsString().trimmed();
    YB_ASSERT(!procedure.isEmpty());
    // The name goes into the SQL text unquoted, so only a name of letters, digits and underscores
    // is run.
    if (!IsProcedureName(procedure)) return fail();
    TClientDataSet answer;
    try {
        if (!TrlOpenSql(ParamTestSql(ui_->Edparm->text(), procedure), answer)) return fail();
    } catch (const std::exception&) {
        return fail();
    }
    // The parameter counts as confirmed only when the procedure left a non-empty @VALUE in the
    // second field.
    if (answer.IsEmpty() || answer.FieldCount() < 2 || answer.Field(1).AsString().isEmpty())
        return fail();
    if (!saving) ShowBox(QStringLiteral("提示"), QStringLiteral("查询参数验证成功。"));
    return true;
}

bool TfrmSmsRuleMod::StoreRule() {
    TGeneralRule rule;
    rule.RuleName = ui_->edname->text().trimmed();
    rule.QryParam = ui_->Edparm->text().trimmed();
    // Name and module are checked before anything runs on the database.
    if (rule.RuleName.isEmpty()) {
        ShowBox(QStringLiteral("系统提示"), QStringLiteral("请先录入规则名称！"));
        ui_->edname->setFocus();
        return false;
    }
    if (CodeId == 0) {
        ShowBox(QStringLiteral("系统提示"), QStringLiteral("请先选择查询模块！"));
        ui_->edmodel->setFocus();
        return false;
    }
    ui_->fraSmsReceiver->ValidateReceivers(false);
    ui_->fraSmsReceiver->GetReceivers(rule.Names, rule.Phones);
    // The parameter test runs before the weekday check, so a week rule with no day ticked is
    // refused only after the database test passes.
    if (!CheckQueryParam(true)) return false;
    // Every rule is stored with this fixed date range; the editor has no date fields.
    rule.BeginDate = QStringLiteral("2007-01-01");
    rule.EndDate = QStringLiteral("3999-12-31");
    // For example, 8:05 PM is stored as "20:05:00".
    rule.SendTime = ui_->DateTimePicker3->time().toString(u"HH:mm:ss");
    rule.CustomQueryCode = ui_->edtCustomQueryCode->text().trimmed();
    CheckCustomQueryCode(RuleId, rule.CustomQueryCode);
    if (ui_->RadioButton1->isChecked()) {
        rule.Interval = ui_->SpinEdit4->value();
        rule.TimeMode = 0;
    } else if (ui_->RadioButton2->isChecked()) {
        rule.Interval = ui_->SpinEdit5->value();
        // Weeks gets one '1' or '0' per box in CheckBox1 to CheckBox7 order, the same order
        // LoadRule reads it back in.
        for (const QCheckBox* box : {ui_->CheckBox1, ui_->CheckBox2, ui_->CheckBox3, ui_->CheckBox4,
                                     ui_->CheckBox5, ui_->CheckBox6, ui_->CheckBox7})
            rule.Weeks += box->isChecked() ? u'1' : u'0';
        if (!rule.Weeks.contains(u'1')) {
            ShowBox(QStringLiteral("系统提示"), QStringLiteral("请选择在周几发送！"));
            return false;
        }
        rule.TimeMode = 1;
    } else {
        rule.Interval = ui_->SpinEdit6->value();
        rule.TimeMode = 2;
    }
    rule.CodeId = CodeId;
    rule.Enabled = ui_->ckEnabled->isChecked();
    // A non-zero RuleId updates that row, while 0 inserts a new one.
    const bool stored = DoSql(RuleId != 0 ? UpdateRuleSql(RuleId, rule) : InsertRuleSql(rule));
    ShowBox(QStringLiteral("系统提示"),
            stored ? QStringLiteral("保存成功！") : QStringLiteral("保存失败！"));
    return stored;
}

void TfrmSmsRuleMod::Button2Click() {
    // A failed check or write keeps the dialog open with Saved unchanged.
    if (!StoreRule()) return;
    // Once stored, the rule is saved even when planning fails (the error is shown): the dialog
    // closes, so that a second 确定 can't store a new rule twice.
    Saved = true;
    // accept runs when this scope ends, also if planning or binding throws.
    const Finally close([this] { accept(); });
    // A rule just inserted is planned with its id unknown here (0).
    CreateNewPlan(RuleId);
    BindingMobil();
}

void TfrmSmsRuleMod::Button3Click() {
    Saved = false;
    reject();
}

bool ShowRuleEditor(int ruleId) {
    // The order matters: the title reads RuleId, and LoadRule fills the fields over the reset
    // defaults.
    TfrmSmsRuleMod editor;
    editor.RuleId = ruleId;
    editor.SetEditorTitle();
    editor.ResetEditor();
    editor.LoadRule();
    ExecModal(editor);
    // Cancel sets Saved false; closing the window any other way leaves its initial false.
    return editor.Saved;
}

}  // namespace yb
