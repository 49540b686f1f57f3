#pragma once

#include "client/shell/fuTabs.h"

class QPushButton;
class QWidget;

namespace yb {

// A tab dialog of settings pages with OK and Cancel: OK asks the page shown last to save
// (IConfigForm) and closes only when it did; an EYbException from saving is shown and the
// dialog stays open.
class TfmConfigTabs : public TfmTabs {
public:
    explicit TfmConfigTabs(QWidget* parent = nullptr);

    QWidget* pnlBottom;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    void ShowTab(int index) override;

protected:
    void btnOkClick();

private:
    // A page made after the buttons joins the focus chain behind them; they move back to its
    // end, below the pages as on the form.
    void keepButtonsLast();
};

}  // namespace yb
