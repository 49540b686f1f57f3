#pragma once

// The page of a built-in business report (daily, weekly, monthly, cash and bank): the send
// rules of its code.

#include "client/business/reports/uSmsCustomWorkReport.h"

#include <memory>

namespace Ui {
class TfrmWorkReport;
}

namespace yb {

class TfrmWorkReport : public TfrmCustomWorkReport {
public:
    explicit TfrmWorkReport(QWidget* parent = nullptr);
    ~TfrmWorkReport() override;

    // Loads the code's rules and shows the first, or a new one; the hint is the page's
    // description.
    void OpenReport(const QString& code, const QString& hint);

    bool IsModified() override { return PageIsModified(); }
    void SaveChanges() override { Save(false); }
    void ShowCurrentRule() override { ShowRule(); }

    void NewRule() { NewRuleDefaults(); }
    void Save(bool showAfter) { SaveRuleShown(showAfter); }
    void ValidateInput() { ValidatePage(); }

    void btnSaveClick() { Save(true); }

private:
    std::unique_ptr<Ui::TfrmWorkReport> ui_;
};

// The tool window's page for a report code: made and opened.
std::unique_ptr<QWidget> WorkReportPage(QWidget* owner, const QString& code, const QString& hint);

}  // namespace yb
