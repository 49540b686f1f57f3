#pragma once

// The sale follow-up notice page of the tool window: after a sale bill is posted in the ERP,
// the relay server sends a fixed text to the customer's mobile. The page edits that text,
// whether the follow-up is on, and a black list of customers who never get it; all of it is
// one row of the notice table, keyed by its code.

#include "client/service/ybStringDataset.h"
#include "client/shell/uSmsToolMainForm.h"
#include "client/shell/ybFormIntf.h"

#include <QString>

#include <memory>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace Ui {
class TfrmSmsSalePartnerNotify;
}

namespace yb {

class TfraSmsReceiver;

// The most characters the follow-up text holds.
inline constexpr int kFollowUpMaxLength = 800;

// SQL texts (SMS database).
QString SalePartnerNotifyLoadSql(const QString& code);
QString SalePartnerNotifyUpdateSql(const QString& names, const QString& phones,
                                   const QString& content, bool enabled, const QString& code);
// The row inserted for the first save, as a packet for DatasetInsertIdentity.
QVariant SalePartnerNotifyPacket(const QString& code, const QString& notifyName,
                                 const QString& procName, const QString& names,
                                 const QString& phones, const QString& content, bool enabled);
// The counter line over the memo.
QString FollowUpCounterText(const QString& content);

class TfrmSmsSalePartnerNotify : public TYbExceptionForm, public ISaveableForm {
public:
    explicit TfrmSmsSalePartnerNotify(QWidget* parent = nullptr);
    ~TfrmSmsSalePartnerNotify() override;

    QLabel* lblHintContent;
    QLabel* lblContent;
    QPlainTextEdit* memContent;
    QPushButton* btnSave;
    TfraSmsReceiver* fraSmsReceiver;
    QCheckBox* ckEnabled;

    TStringDataset& Notify() { return notify_; }
    const QString& Code() const { return code_; }

    void OpenNotify(const QString& code, const QString& notifyName, const QString& hint,
                    const QString& procName);

    bool IsModified() override;
    void SaveChanges() override;

    void LoadNotify();
    void ShowNotify();
    void ClearNotify();
    void Save(bool showAfter);
    void ValidateInput();
    void SaveNotify(const QString& names, const QString& phones, const QString& content,
                    bool enabled);
    void UpdateNotifyRow(const QString& names, const QString& phones, const QString& content,
                         bool enabled);
    void UpdateContentCounter();

    // Handlers.
    void FormShow();
    void btnSaveClick();
    void memContentChange();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TfrmSmsSalePartnerNotify> ui_;
    TStringDataset notify_;
    QString code_;
    QString notifyName_;
    QString procName_;
    QString hint_;
    bool modified_ = false;
    bool shown_ = false;
};

// The tool window's page slot: the page made and opened.
std::unique_ptr<QWidget> CreateSalePartnerNotifyPage(QWidget* owner, const QString& code,
                                                     const QString& notifyName, const QString& hint,
                                                     const QString& procName);

}  // namespace yb
