#pragma once

// The editor of one general report rule: a query module of the phone query codes, its
// parameter (tested once on the ERP database), the timing and the receivers.

#include "client/shell/ybFormIntf.h"

#include <QString>

#include <memory>

namespace Ui {
class TfrmSmsRuleMod;
}

namespace yb {

// The stored values of a general rule.
struct TGeneralRule {
    QString RuleName;
    int CodeId = 0;
    QString Phones;
    QString QryParam;
    QString BeginDate;
    QString EndDate;
    QString SendTime;
    int TimeMode = 0;
    int Interval = 1;
    QString Weeks;
    QString CustomQueryCode;
    bool Enabled = true;
    QString Names;
};

// The SQL texts of the rule list and its editor.
QString RuleListSql();
QString DeleteRuleBatchSql(int ruleId);
QString LoadRuleSql(int ruleId);
QString InsertRuleSql(const TGeneralRule& rule);
QString UpdateRuleSql(int ruleId, const TGeneralRule& rule);
QString ModuleProcedureSql(const QString& qryCode);
QString ParamTestSql(const QString& param, const QString& procedure);

class TfrmSmsRuleMod : public TYbExceptionForm {
public:
    explicit TfrmSmsRuleMod(QWidget* parent = nullptr);
    ~TfrmSmsRuleMod() override;

    int RuleId = 0;  // 0: a new rule
    int CodeId = 0;  // 0: no module chosen
    QString QryCode;
    bool Saved = false;

    void SetEditorTitle();
    void ResetEditor();
    // Shows the stored rule (nothing for a new one).
    void LoadRule();
    // Checks and writes the rule; false (the editor stays) at the first failure.
    bool StoreRule();
    // Runs the module's procedure once with the parameter: true when it confirms it. A failure
    // shows the testing or the saving message.
    bool CheckQueryParam(bool saving);

    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click() { CheckQueryParam(false); }
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();

private:
    std::unique_ptr<Ui::TfrmSmsRuleMod> ui_;
};

// Opens the editor modally for the rule (0: a new one); true when a rule was saved.
bool ShowRuleEditor(int ruleId);

}  // namespace yb
