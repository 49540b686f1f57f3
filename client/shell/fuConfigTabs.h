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

protected:
    void btnOkClick();
};

}  // namespace yb
