#pragma once

// The part of the reminder editor pages that both share: receivers, text and the SMS flag,
// and the box that flips the reminder between one-time and recurring.

#include "client/shell/ybFormIntf.h"
#include "platform/ui/LimitedMemo.h"

#include <QPlainTextEdit>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace Ui {
class TfmNotifiesCfg;
}

namespace yb {

class TNotifyRules;

class TfmNotifiesCfg : public TChildTabForm, public IConfigForm {
public:
    static constexpr int kContentLimit = 300;
    static constexpr int kReceivesLimit = 80;

    explicit TfmNotifiesCfg(QWidget* parent = nullptr);
    ~TfmNotifiesCfg() override;

    void SetTabForm(ITabForm* tabForm) override;
    void SaveConfig() override;
    virtual void TabShown(QWidget* form);
    virtual void SetRule(TNotifyRules* rule);

    void btnSelectClick();
    void chkNotifyTimeTypeClick();
    void chkScheduleNotifyClick();
    void edtReceivesChange();
    // True when the key may reach the edit.
    bool edtReceivesKeyPress(const QKeyEvent& key);
    void mmoContentChange();

    QPlainTextEdit* mmoContent;
    QLabel* lblWordCount;
    QLineEdit* edtReceives;
    QPushButton* btnSelect;
    QCheckBox* chkScheduleNotify;
    QCheckBox* chkNotifyTimeType;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    TNotifyRules& Rule() const { return *rule_; }
    // Puts a page's own controls above the shared ones, on the form and in the Tab order.
    void AddPageControls(QWidget* panel);

private:
    std::unique_ptr<Ui::TfmNotifiesCfg> ui_;
    TNotifyRules* rule_ = nullptr;
    QVBoxLayout* pageLayout_;
};

}  // namespace yb
