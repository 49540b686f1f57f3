#pragma once

// The editor of a survey's title and question.

#include "client/shell/ybFormIntf.h"

#include <QString>

#include <memory>

namespace Ui {
class TfrmInvestigateEdit;
}

namespace yb {

class TfrmInvestigateEdit : public TYbExceptionForm {
public:
    static constexpr int MaxTitleLength = 100;
    static constexpr int MaxContentLength = 400;

    explicit TfrmInvestigateEdit(QWidget* parent = nullptr);
    ~TfrmInvestigateEdit() override;

    // Caption and title line.
    void SetHeading(const QString& heading);
    void SetTexts(const QString& title, const QString& content);
    // Trimmed.
    QString Title() const;
    QString Content() const;

    void btnOKClick();

private:
    std::unique_ptr<Ui::TfrmInvestigateEdit> ui_;
};

}  // namespace yb
