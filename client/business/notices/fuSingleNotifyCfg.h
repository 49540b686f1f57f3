#pragma once

// The editor page of a one-time reminder: its day and time.

#include "client/business/notices/fuNotifiesCfg.h"

class QDateEdit;
class QTimeEdit;

namespace Ui {
class TfmSingleNotifyCfg;
}

namespace yb {

class TfmSingleNotifyCfg : public TfmNotifiesCfg {
public:
    explicit TfmSingleNotifyCfg(QWidget* parent = nullptr);
    ~TfmSingleNotifyCfg() override;

    void SaveConfig() override;
    void TabShown(QWidget* form) override;

    QDateEdit* dtpNotifyDate;
    QTimeEdit* dtpNotifyTime;

private:
    std::unique_ptr<Ui::TfmSingleNotifyCfg> ui_;
};

}  // namespace yb
