#pragma once

// The part of the reminder editor pages that both share: receivers, text and the SMS flag,
// and the box that flips the reminder between one-time and recurring.

#include "client/shell/ybFormIntf.h"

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

// A memo whose limit binds what the user types, pastes or drops, not what the program sets.
class TLimitedMemo : public QPlainTextEdit {
public:
    explicit TLimitedMemo(QWidget* parent = nullptr) : QPlainTextEdit(parent) {}
    void SetLimit(int limit) { limit_ = limit; }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    // Characters that may still go in, the selection being replaced.
    qsizetype Room() const;
    int limit_ = 0;
};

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
