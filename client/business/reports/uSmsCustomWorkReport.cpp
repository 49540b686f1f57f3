/*
 * Base logic of a report page that edits the send rules of one report code. The constructor builds
 * the rule list fields. A derived page calls SetUpPage with its controls, and the first show the
 * program causes applies the skin, sets the scroll hooks and toggles the list. LoadRules fills
 * ruleList_ from the server. While hooked, each move of the list runs AskSave before it and
 * ShowCurrentRule after it. SaveRuleShown validates, collects the editors' values, writes through
 * SaveRule and mirrors them into the list row. CurrentRuleId and Modified describe the rule shown;
 * Abort cancels a step silently.
 */
#include "client/business/reports/uSmsCustomWorkReport.h"

#include "client/business/reports/uSmsTimingFrame.h"
#include "client/messaging/send/uSmsReceiverFrame.h"
#include "client/service/uInfoBox.h"
#include "client/service/uSkinData.h"
#include "client/service/uSmsCom.h"
#include "lib/UIclassic/utlSMSGrid.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/SysUtils.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace yb {

// The first twelve names must follow the column order of RulesOfCodeSql, because LoadRules copies
// them by position. The last three hold display texts built on the client.
const char16_t* const kRuleListFields =
    u"RuleId,RuleName,CodeId,Phones,QryParam,TimeMode,Interval,Weeks,SendTime,Names,"
    u"CustomQueryCode,Enabled,ReceiverText,TimeText,EnabledText";

namespace {

// The number of leading fields that LoadRules copies straight from the query by position.
constexpr int kStoredColumns = 12;
constexpr int kListRowHeight = 24;
constexpr TgaDBGridOptions kListOptions = dgTitles | dgIndicator | dgColumnResize | dgColLines |
                                          dgRowLines | dgTabs | dgConfirmDelete | dgCancelOnExit |
                                          dgRowSelect | dgMultiSelect;

void ShowSystemBox(const QString& text) {
    ShowMessageBox({QStringLiteral("系统提示"), text, TMsgIcon::Information, TMsgButtons::Ok});
}

// True when the query gives at least one row; the callers only test whether a row exists.
bool HasRow(const QString& sql) {
    TClientDataSet rows;
    OpenSql(sql, rows);
    return !rows.IsEmpty();
}

QString EnabledText(bool enabled) {
    return enabled ? QStringLiteral("是") : QStringLiteral("否");
}

}  // namespace

// LoadRules reads the code's CodeId through this query and then loads the rules by that key.
QString CodeKeySql(const QString& code) {
    return QStringLiteral(" SELECT CodeId FROM sms_QueryCode_Set WHERE QryCode=%1 ")
        .arg(SqlStr(code));
}

QString RulesOfCodeSql(int codeId) {
    return QStringLiteral(
               " SELECT r.RuleId,r.RuleName,r.CodeId,r.Phones,r.QryParam,   "
               "r.TimeMode,r.[Interval],r.Weeks,r.SendTime,r.[Names],r.CustomQueryCode,r.[Enabled] "
               " "
               "FROM sms_SetSendRule r WHERE r.CodeId=%1 ")
        .arg(SqlInt(codeId));
}

// Every update also clears CurrSend and sets SendCount to 0. RuleName and CodeId are not touched.
QString UpdateReportRuleSql(int ruleId, const TReportRule& rule) {
    return QStringLiteral(" UPDATE sms_SetSendRule SET   Phones=") + SqlStr(rule.Phones) +
           QStringLiteral(",QryParam=") + SqlStr(rule.QryParam) + QStringLiteral(",  TimeMode=") +
           SqlInt(rule.TimeMode) + QStringLiteral(",[Interval]=") + SqlInt(rule.Interval) +
           QStringLiteral(",Weeks=") + SqlStr(rule.Weeks) + QStringLiteral(",SendTime=") +
           SqlStr(rule.SendTime) + QStringLiteral(",   [Names]=") + SqlStr(rule.Names) +
           QStringLiteral(",CustomQueryCode=") + SqlStr(rule.CustomQueryCode) +
           QStringLiteral(",[Enabled]=") + SqlInt(rule.Enabled ? 1 : 0) +
           QStringLiteral(",[CurrSend]=") + SqlStr(QString()) +
           QStringLiteral(",[SendCount]=0  WHERE  RuleId=") + SqlInt(ruleId) + QStringLiteral(" ");
}

QString DeleteReportRuleSql(int ruleId) {
    return QStringLiteral(" DELETE FROM sms_SetSendRule WHERE RuleId=%1 ").arg(SqlInt(ruleId));
}

// "top 1 1" yields one row at most, which is all that HasRow needs.
QString PhoneQueryCodeUsedSql(const QString& code) {
    return QStringLiteral(" SELECT top 1 1 FROM sms_QueryCode_Set WHERE QryCode=%1 ")
        .arg(SqlStr(code));
}

// Leaves out the rule's own id, so a rule may keep its own code. For a new rule (id 0) every
// stored rule is compared.
QString OtherRuleQueryCodeUsedSql(const QString& code, int ruleId) {
    return QStringLiteral(" SELECT top 1 1 FROM sms_SetSendRule WHERE CustomQueryCode=") +
           SqlStr(code) + QStringLiteral(" AND RuleId<>") + SqlInt(ruleId) + QStringLiteral(" ");
}

// A clash with a phone query code is checked before a clash with another rule.
void CheckCustomQueryCode(int ruleId, const QString& code) {
    if (code.isEmpty()) return;
    if (HasRow(PhoneQueryCodeUsedSql(code))) {
        ShowInfoBox(QStringLiteral("快速查询短信代码与手机查询代码重复，请重新设置！"));
        Abort();
    }
    if (HasRow(OtherRuleQueryCodeUsedSql(code, ruleId))) {
        ShowInfoBox(QStringLiteral("快速查询短信代码与其他代码重复，请重新设置！"));
        Abort();
    }
}

// The fields are created once; ruleList_ keeps them for the form's lifetime.
TfrmCustomWorkReport::TfrmCustomWorkReport(QWidget* parent) : TYbExceptionForm(parent) {
    ruleList_.CreateFieldsFromList(QString::fromUtf16(kRuleListFields));
}

TfrmCustomWorkReport::~TfrmCustomWorkReport() {
    // The hooks capture this, so they are cleared before the members they call are torn down.
    UnhookScroll();
    // The grid goes with the form's widgets after this; it must not see the source again.
    if (page_.Grid) page_.Grid->SetDataSource(nullptr);
}

// Columns are added in the given order and bound to ruleList_ fields by name through the grid's
// data source.
void TfrmCustomWorkReport::AddListColumns(TSMSDbGrid& grid,
                                          std::initializer_list<TListColumn> columns) {
    for (const TListColumn& each : columns) {
        TgaColumn& column = grid.Columns().Add();
        column.SetFieldName(QString::fromUtf16(each.Field));
        column.Title().SetCaption(QString::fromUtf16(each.Title));
        column.SetWidth(each.Width);
        column.SetVisible(each.Visible);
    }
}

// A derived page calls this once, before it is shown; page_ keeps a copy of the pointers. The grid
// is read-only, and rules are edited only in the editors. The help text is set only when the
// account is ready, and the help panel starts hidden.
void TfrmCustomWorkReport::SetUpPage(const TPageControls& controls) {
    page_ = controls;
    TSMSDbGrid* grid = controls.Grid;
    grid->SetOptions(kListOptions);
    grid->SetReadOnly(true);
    grid->SetDefaultRowHeight(kListRowHeight);
    grid->OnCellClick = [this](TgaColumn&) { RunGuarded([this] { CellClicked(); }); };
    grid->SetDataSource(&source_);
    if (GetClientAppInfo().FSmsAccountReady) controls.Help->setText(GetQuickQueryHelpText());
    controls.HelpPanel->hide();

    // Modified covers only the query code box and the Enabled box. The receiver and timing frames
    // keep their own flags, which PageIsModified combines.
    const auto changed = [this] { Modified = true; };
    QObject::connect(controls.CustomQueryCode, &QLineEdit::textChanged, this, changed);
    QObject::connect(controls.Enabled, &QCheckBox::clicked, this, changed);
    ConnectGuarded(controls.ReportListButton, &QPushButton::clicked, this,
                   &TfrmCustomWorkReport::ToggleReportList);
    ConnectGuarded(controls.Add, &QPushButton::clicked, this, &TfrmCustomWorkReport::AddRule);
    ConnectGuarded(controls.Delete, &QPushButton::clicked, this,
                   &TfrmCustomWorkReport::DeleteCurrentRule);
}

void TfrmCustomWorkReport::showEvent(QShowEvent* event) {
    TYbExceptionForm::showEvent(event);
    // Only the first show that is not spontaneous runs the setup; later shows skip it.
    if (shown_ || event->spontaneous()) return;
    shown_ = true;
    RunGuarded([this] {
        ApplySkin(*this);
        HookScroll();
        ToggleReportList();
    });
}

bool TfrmCustomWorkReport::PageIsModified() const {
    return page_.Receiver->Modified() || page_.Timing->Modified() || Modified;
}

// An empty list falls back to the new-rule defaults. Modified is reset last because setText on the
// query code box emits textChanged, which sets it to true.
void TfrmCustomWorkReport::ShowRule() {
    if (ruleList_.IsEmpty()) {
        NewRuleDefaults();
        return;
    }
    const auto text = [this](const char16_t* field) {
        return ruleList_.FieldByName(field).AsString();
    };
    page_.Receiver->SetReceivers(text(u"Names"), text(u"Phones"));
    page_.Timing->SetTiming(text(u"TimeMode").toInt(), text(u"Interval").toInt(), text(u"Weeks"),
                            text(u"SendTime"));
    page_.CustomQueryCode->setText(text(u"CustomQueryCode"));
    page_.Enabled->setChecked(text(u"Enabled") == u"1");
    ShowRuleParam(text(u"QryParam"));
    CurrentRuleId = text(u"RuleId").toInt();
    Modified = false;
}

// Id 0 marks a rule not yet saved. The timing defaults are mode 0, interval 1, weeks "0000000" and
// 17:00:00.
void TfrmCustomWorkReport::NewRuleDefaults() {
    CurrentRuleId = 0;
    page_.Receiver->SetReceivers(QString(), QString());
    page_.Timing->SetTiming(0, 1, QStringLiteral("0000000"), QStringLiteral("17:00:00"));
    page_.CustomQueryCode->clear();
    page_.Enabled->setChecked(true);
    ShowRuleParam(QString());
    Modified = false;
}

// The receivers are checked first, then the timing, the page's parameter and the query code. The
// code check uses CurrentRuleId, so a stored rule is not refused for its own code.
void TfrmCustomWorkReport::ValidatePage() {
    page_.Receiver->ValidateReceivers(false);
    page_.Timing->ValidateTiming();
    ValidateRuleParam();
    CheckCustomQueryCode(CurrentRuleId, page_.CustomQueryCode->text().trimmed());
}

// With showAfter the list row is updated and the current row is shown afterwards. Without it, as
// when a save is called from AskSave during a move, the list returns to origin.
void TfrmCustomWorkReport::SaveRuleShown(bool showAfter) {
    ValidatePage();
    TReportRule rule;
    page_.Receiver->GetReceivers(rule.Names, rule.Phones);
    page_.Timing->GetTiming(rule.TimeMode, rule.Interval, rule.Weeks, rule.SendTime);
    rule.CustomQueryCode = page_.CustomQueryCode->text().trimmed();
    rule.Enabled = page_.Enabled->isChecked();
    rule.QryParam = RuleParam();

    // A save asked for by a move keeps the list where the user was, so the move goes on
    // from there to the row chosen.
    const TBookmark origin = ruleList_.IsEmpty() ? TBookmark() : ruleList_.GetBookmark();
    // The hooks are off while the row is written, so Locate, Edit and Append do not start AskSave
    // or ShowCurrentRule again.
    UnhookScroll();
    try {
        // A copy, because SaveRule sets the new id on an insert before planning can fail.
        int ruleId = CurrentRuleId;
        const auto holdStoredRule = [&] {
            CurrentRuleId = ruleId;
            if (showAfter || RowFollowsQuestionSave()) UpdateRuleRow(ruleId, rule);
        };
        try {
            SaveRule(ruleId, rule);
        } catch (...) {
            // Stored but not planned: the page holds the stored rule from here, so that
            // saving again updates it instead of storing it twice.
            if (ruleId > 0 && CurrentRuleId != ruleId) holdStoredRule();
            throw;
        }
        holdStoredRule();
        if (!showAfter && !origin.isEmpty() && ruleList_.BookmarkValid(origin))
            ruleList_.GotoBookmark(origin);
    } catch (...) {
        // On any failure the hooks are restored before the exception goes on.
        HookScroll();
        throw;
    }
    HookScroll();
    if (showAfter && !ruleList_.IsEmpty()) ShowCurrentRule();
}

void TfrmCustomWorkReport::ToggleReportList() {
    // The state is read before anything changes. A shown list fixes Detail at DetailHeight; a
    // hidden list frees Detail's height.
    const bool visible = !page_.ReportList->isHidden();
    page_.ReportList->setVisible(!visible);
    page_.Add->setVisible(!visible);
    page_.Delete->setVisible(!visible);
    if (visible) {
        page_.Detail->setMinimumHeight(0);
        page_.Detail->setMaximumHeight(QWIDGETSIZE_MAX);
        page_.ReportListButton->setText(QStringLiteral("显示报告列表"));
    } else {
        page_.Detail->setFixedHeight(page_.DetailHeight);
        page_.ReportListButton->setText(QStringLiteral("隐藏报告列表"));
    }
}

void TfrmCustomWorkReport::AddRule() {
    // AskSave comes first, so Cancel aborts before the defaults replace the unsaved edits.
    AskSave();
    NewRuleDefaults();
}

void TfrmCustomWorkReport::DeleteCurrentRule() {
    // An unsaved rule (id 0) has no stored row; it is only replaced by ShowCurrentRule.
    if (CurrentRuleId != 0) {
        DeleteRule(CurrentRuleId);
        page_.Grid->viewport()->update();
    }
    ShowCurrentRule();
}

void TfrmCustomWorkReport::CellClicked() {
    const QString id =
        ruleList_.IsEmpty() ? QString() : ruleList_.FieldByName(u"RuleId").AsString();
    // A click on the row of the rule already shown does nothing, and neither does a click on an
    // empty list.
    if (id.isEmpty() || id.toInt() == CurrentRuleId) return;
    AskSave();
    ShowCurrentRule();
}

void TfrmCustomWorkReport::ToggleHelp() {
    // Shows the panel only when the account is ready and the panel is hidden; any other case hides
    // it. Example: ready and visible gives false, so the panel hides.
    page_.HelpPanel->setVisible(GetClientAppInfo().FSmsAccountReady && page_.HelpPanel->isHidden());
}

void TfrmCustomWorkReport::LoadRules() {
    TClientDataSet key;
    OpenSql(CodeKeySql(QueryCode), key);
    // The code must exist in the code table; there is no fallback CodeId.
    YB_ASSERT(!key.IsEmpty());
    CodeId = key.FieldByName(u"CodeId").AsInteger();

    TClientDataSet rules;
    OpenSql(RulesOfCodeSql(CodeId), rules);
    // The hook state is remembered, so a load run before HookScroll leaves the hooks unset.
    const bool hooked = static_cast<bool>(ruleList_.AfterScroll);
    UnhookScroll();
    // DisableControls keeps the grid from following each delete and append; EnableControls comes
    // after First.
    ruleList_.DisableControls();
    while (!ruleList_.IsEmpty())
        ruleList_.Delete();
    for (rules.First(); !rules.Eof(); rules.Next()) {
        ruleList_.Append();
        for (int i = 0; i < kStoredColumns; ++i)
            ruleList_.Field(i).SetAsString(rules.Field(i).AsString());
        // The indices follow RulesOfCodeSql: 3 Phones, 5 TimeMode, 6 Interval, 7 Weeks, 8
        // SendTime, 9 Names, 11 Enabled.
        const QString names = rules.Field(9).AsString();
        const QString phones = rules.Field(3).AsString();
        ruleList_.FieldByName(u"ReceiverText")
            .SetAsString(TfraSmsReceiver::BuildReceiverText(names, phones));
        ruleList_.FieldByName(u"TimeText")
            .SetAsString(DescribeTiming(rules.Field(5).AsInteger(), rules.Field(6).AsInteger(),
                                        rules.Field(7).AsString(), rules.Field(8).AsString()));
        ruleList_.FieldByName(u"EnabledText")
            .SetAsString(EnabledText(rules.Field(11).AsInteger() == 1));
        ruleList_.Post();
    }
    ruleList_.First();
    ruleList_.EnableControls();
    if (hooked) HookScroll();
}

void TfrmCustomWorkReport::HookScroll() {
    ruleList_.BeforeScroll = [this](TDataSet&) { AskSave(); };
    ruleList_.AfterScroll = [this](TDataSet&) { ShowCurrentRule(); };
}

void TfrmCustomWorkReport::UnhookScroll() {
    ruleList_.BeforeScroll = nullptr;
    ruleList_.AfterScroll = nullptr;
}

void TfrmCustomWorkReport::AskSave() {
    if (!IsModified()) return;
    const int answer =
        ShowMessageBox({QStringLiteral("系统提示"), QStringLiteral("当前数据已经改动，是否保存？"),
                        TMsgIcon::Question, TMsgButtons::YesNoCancel});
    // No continues without saving, so the edits are lost when the next rule is shown.
    if (answer == IDCANCEL) Abort();
    if (answer == IDYES) SaveChanges();
}

void TfrmCustomWorkReport::SaveRule(int& ruleId, const TReportRule& rule) {
    // An id of 0 or below inserts a new rule named "未命名" with a fixed date range. The thirteen
    // values must match the thirteen fields in order, since they are set by position.
    if (ruleId <= 0) {
        TStringDataset row;
        row.CreateFieldsFromList(QStringLiteral(
            "RuleName,CodeId,Phones,QryParam,BeginDate,EndDate,TimeMode,Interval,Weeks,SendTime,"
            "Names,CustomQueryCode,Enabled"));
        row.Append();
        const QStringList values{QStringLiteral("未命名"),
                                 QString::number(CodeId),
                                 rule.Phones,
                                 rule.QryParam,
                                 QStringLiteral("2007-01-01"),
                                 QStringLiteral("3999-12-31"),
                                 QString::number(rule.TimeMode),
                                 QString::number(rule.Interval),
                                 rule.Weeks,
                                 rule.SendTime,
                                 rule.Names,
                                 rule.CustomQueryCode,
                                 rule.Enabled ? QStringLiteral("1") : QStringLiteral("0")};
        for (int i = 0; i < values.size(); ++i)
            row.Field(i).SetAsString(values[i]);
        row.Post();
        ruleId = DatasetInsertIdentity(QStringLiteral("sms_SetSendRule"), row.Data(),
                                       QStringLiteral("RuleId"))
                     .toInt();
    } else if (!DoSql(UpdateReportRuleSql(ruleId, rule))) {
        // The list must not show values the server never took.
        ShowSystemBox(QStringLiteral("保存失败！"));
        Abort();
    }
    // Planning and BindingMobil run after both an insert and an update.
    CreateNewPlan(ruleId);
    BindingMobil();
}

void TfrmCustomWorkReport::UpdateRuleRow(int ruleId, const TReportRule& rule) {
    const QString id = QString::number(ruleId);
    // A stored rule's row is edited, and a rule not found gets a new row. RuleName and CodeId are
    // not set, so they stay empty on an appended row.
    if (ruleList_.Locate(u"RuleId", id)) {
        ruleList_.Edit();
    } else {
        ruleList_.Append();
    }
    const auto set = [this](const char16_t* field, const QString& value) {
        ruleList_.FieldByName(field).SetAsString(value);
    };
    set(u"RuleId", id);
    set(u"QryParam", rule.QryParam);
    set(u"Names", rule.Names);
    set(u"Phones", rule.Phones);
    set(u"TimeMode", QString::number(rule.TimeMode));
    set(u"Interval", QString::number(rule.Interval));
    set(u"Weeks", rule.Weeks);
    set(u"SendTime", rule.SendTime);
    set(u"CustomQueryCode", rule.CustomQueryCode);
    set(u"Enabled", rule.Enabled ? QStringLiteral("1") : QStringLiteral("0"));
    set(u"EnabledText", EnabledText(rule.Enabled));
    set(u"ReceiverText", TfraSmsReceiver::BuildReceiverText(rule.Names, rule.Phones));
    set(u"TimeText", DescribeTiming(rule.TimeMode, rule.Interval, rule.Weeks, rule.SendTime));
    ruleList_.Post();
}

void TfrmCustomWorkReport::DeleteRule(int ruleId) {
    // Id 0 has nothing stored, so nothing is deleted. The server delete comes first; a refusal
    // aborts before the list changes.
    if (ruleId == 0) return;
    if (!DoSql(DeleteReportRuleSql(ruleId))) {
        ShowSystemBox(QStringLiteral("删除失败！"));
        Abort();
    }
    // The rule is gone: its row goes before the plans are rebuilt, so that a failure there
    // leaves no row of a deleted rule to edit; moving off the row asks nothing about it.
    UnhookScroll();
    try {
        // This removes the list's current row, which DeleteCurrentRule expects to be the rule
        // being deleted.
        if (!ruleList_.IsEmpty()) ruleList_.Delete();
    } catch (...) {
        HookScroll();
        throw;
    }
    HookScroll();
    try {
        CreateNewPlan(ruleId);
    } catch (...) {
        ShowCurrentRule();  // the editors leave the deleted rule all the same
        throw;
    }
}

}  // namespace yb
