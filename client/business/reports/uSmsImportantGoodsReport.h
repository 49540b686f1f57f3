#pragma once

// The page of the important-goods report: the send rules of its code, each reporting on one
// goods item (stored by name as the rule's parameter).

#include "client/business/reports/uSmsCustomWorkReport.h"

#include <memory>

namespace Ui {
class TfrmSmsImportantGoodsReport;
}

namespace yb {

class TfrmSmsImportantGoodsReport : public TfrmCustomWorkReport {
public:
    explicit TfrmSmsImportantGoodsReport(QWidget* parent = nullptr);
    ~TfrmSmsImportantGoodsReport() override;

    void OpenReport(const QString& code);

    bool IsModified() override { return PageIsModified(); }
    // The list row stays as it was; the Save button updates it.
    void SaveChanges() override { Save(false); }
    void ShowCurrentRule() override { ShowRule(); }

    void NewRule() { NewRuleDefaults(); }
    void Save(bool showAfter) { SaveRuleShown(showAfter); }
    void ValidateInput() { ValidatePage(); }

    void btnSaveClick() { Save(true); }
    // Picks the goods item from the root of the goods tree.
    void btnSelGoodsClick();

protected:
    QString RuleParam() const override;
    void ShowRuleParam(const QString& param) override;
    void ValidateRuleParam() const override;
    bool RowFollowsQuestionSave() const override { return false; }

private:
    std::unique_ptr<Ui::TfrmSmsImportantGoodsReport> ui_;
};

// The tool window's page for the important-goods code: made and opened.
std::unique_ptr<QWidget> ImportantGoodsReportPage(QWidget* owner, const QString& code);

}  // namespace yb
