#pragma once

// The base of the business report pages of the tool window: one page keeps the send rules of
// one built-in report code in a rule list, edits the current rule and writes it to the
// server, which plans and sends the reports.

#include "client/service/ybStringDataset.h"
#include "client/shell/uSmsToolMainForm.h"
#include "client/shell/ybFormIntf.h"

#include <QString>

#include <initializer_list>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace yb {

class TSMSDbGrid;
class TfraSmsReceiver;
class TfraSmsTiming;

// The editable values of a send rule.
struct TReportRule {
    QString QryParam;
    QString Names;
    QString Phones;
    int TimeMode = 0;
    int Interval = 1;
    QString Weeks;
    QString SendTime;
    QString CustomQueryCode;
    bool Enabled = true;
};

// The SQL texts of the pages.
QString CodeKeySql(const QString& code);
QString RulesOfCodeSql(int codeId);
QString UpdateReportRuleSql(int ruleId, const TReportRule& rule);
QString DeleteReportRuleSql(int ruleId);
QString PhoneQueryCodeUsedSql(const QString& code);
QString OtherRuleQueryCodeUsedSql(const QString& code, int ruleId);

// Refuses (message, silent abort) a quick query code that a phone query code or another rule
// uses; nothing for an empty code.
void CheckCustomQueryCode(int ruleId, const QString& code);

// The rule list's fields, in order.
extern const char16_t* const kRuleListFields;

class TfrmCustomWorkReport : public TYbExceptionForm, public ISaveableForm {
public:
    ~TfrmCustomWorkReport() override;

    TStringDataset& RuleList() { return ruleList_; }
    QString QueryCode;
    int CodeId = 0;

    bool IsModified() override = 0;
    void SaveChanges() override = 0;
    virtual void ShowCurrentRule() = 0;

    // Reads the code's key and its rules into the list, at the first row.
    void LoadRules();
    // With the hooks set every move of the list first asks about unsaved edits and then
    // shows the row reached.
    void HookScroll();
    void UnhookScroll();
    // Asks about unsaved edits: Cancel aborts silently, Yes saves.
    void AskSave();
    // Writes the rule (a new one for ruleId <= 0, which then gets its id) and asks the server
    // to plan it; a refused update shows "保存失败！" and aborts silently.
    void SaveRule(int& ruleId, const TReportRule& rule);
    void CheckCustomQueryCode(int ruleId, const QString& code) const {
        yb::CheckCustomQueryCode(ruleId, code);
    }
    // The list row of the rule, edited or appended.
    void UpdateRuleRow(int ruleId, const TReportRule& rule);
    // Deletes the rule and its current list row (without asking about it); a refused delete
    // shows "删除失败！" and aborts silently.
    void DeleteRule(int ruleId);

    // The rule shown: its id (0 = new, not saved yet) and whether the page's own editors
    // changed it.
    int CurrentRuleId = 0;
    bool Modified = false;

protected:
    // The controls every report page has.
    struct TPageControls {
        TSMSDbGrid* Grid = nullptr;
        TfraSmsReceiver* Receiver = nullptr;
        TfraSmsTiming* Timing = nullptr;
        QCheckBox* Enabled = nullptr;
        QLineEdit* CustomQueryCode = nullptr;
        QWidget* ReportList = nullptr;
        QWidget* Detail = nullptr;
        QPushButton* ReportListButton = nullptr;
        QPushButton* Add = nullptr;
        QPushButton* Delete = nullptr;
        QLabel* Help = nullptr;
        QWidget* HelpPanel = nullptr;
        int DetailHeight = 250;  // below the visible list
    };

    explicit TfrmCustomWorkReport(QWidget* parent);

    struct TListColumn {
        const char16_t* Field;
        const char16_t* Title;
        int Width;
        bool Visible;
    };
    static void AddListColumns(TSMSDbGrid& grid, std::initializer_list<TListColumn> columns);

    // The page's parts: FormCreate's work and the handlers' connections.
    void SetUpPage(const TPageControls& controls);
    const TPageControls& Page() const { return page_; }

    // What the pages share; the goods page adds its goods item through the hooks below.
    bool PageIsModified() const;
    void ShowRule();
    void NewRuleDefaults();
    void ValidatePage();
    void SaveRuleShown(bool showAfter);
    void ToggleReportList();
    void AddRule();
    void DeleteCurrentRule();
    void CellClicked();
    void ToggleHelp();

    // The rule's parameter as the page edits it.
    virtual QString RuleParam() const { return {}; }
    virtual void ShowRuleParam(const QString& /*param*/) {}
    virtual void ValidateRuleParam() const {}
    // Whether a save from the save question updates the list row too.
    virtual bool RowFollowsQuestionSave() const { return true; }

    void showEvent(QShowEvent* event) override;

private:
    TStringDataset ruleList_;
    TPageControls page_;
    TDataSource source_{&ruleList_};
    bool shown_ = false;
};

}  // namespace yb
