#pragma once

// One operator's message quota: a number, or -1 for no limit.

#include "client/shell/ybFormIntf.h"

#include <QString>

#include <memory>

namespace Ui {
class TfrmOperatorRemaining;
}

namespace yb {

inline constexpr int kNoQuota = -1;

class TfrmOperatorRemaining : public TYbExceptionForm {
public:
    explicit TfrmOperatorRemaining(QWidget* parent = nullptr);
    ~TfrmOperatorRemaining() override;

    // The operator and the quota to show; a quota below -1 is a programming error.
    void SetRemaining(const QString& account, int remaining);
    // The quota set with OK.
    int Remaining() const { return remaining_; }

    void ckRemainingClick();
    void btnOKClick();

private:
    std::unique_ptr<Ui::TfrmOperatorRemaining> ui_;
    int remaining_ = kNoQuota;
};

}  // namespace yb
