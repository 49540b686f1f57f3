#pragma once

// The SMS account with which the relay server's query service works, and how often (in
// minutes) the server polls the SMS service for phone queries.

#include "client/shell/ybFormIntf.h"

#include <QString>

#include <memory>

namespace Ui {
class TfrmSmsAccountSet;
}

namespace yb {

// The interval as it stands when the field is left: "0" and "" become the minimum "1"
// (also "00"); anything else stays as typed.
QString NormalizeSmsInterval(const QString& text);

class TfrmSmsAccountSet : public TYbExceptionForm {
public:
    explicit TfrmSmsAccountSet(QWidget* parent = nullptr);
    ~TfrmSmsAccountSet() override;

    void FormShow();
    void EdtSmsTimeExit();
    void BtOKClick();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TfrmSmsAccountSet> ui_;
    bool shown_ = false;
};

// Modal, owned by the application window; true when closed with OK.
bool ShowAccountSetForm();

}  // namespace yb
