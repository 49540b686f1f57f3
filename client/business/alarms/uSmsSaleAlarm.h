#pragma once

// The ERP change-notice pages of the tool window: instances of a server-side notice
// definition (large bills, goods stock-in, receivable over a limit, low stock), each with its
// receivers, its enabled state and one or two parameter values. The four page classes share
// this implementation; a family table says what differs (condition line, chooser, columns,
// check texts). The client evaluates nothing, it only reads and writes the notice tables.
//
// The SQL texts, the reading of amounts and the save plan are free functions that run without
// a window.

#include "client/service/ybStringDataset.h"
#include "client/shell/uSmsToolMainForm.h"
#include "client/shell/ybFormIntf.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace Ui {
class TfrmSmsSaleAlarm;
}

namespace yb {

class TfraSmsReceiver;
class TSMSDbGrid;
class TDataSource;

// ---- SQL texts (SMS database) ----

QString AlarmDefineSql(const QString& imName);
QString AlarmDefineParamsSql(int defineId);
QString AlarmInstancesSql(int defineId);
QString AlarmInstanceParamsSql(int instanceId);
QString AlarmInstanceUpdateSql(int defineId, const QString& names, const QString& phones,
                               bool enabled, int instanceId);
QString AlarmParamUpdateSql(const QString& value, const QString& text, int paramRowId);
// Both deletes as one batch, the parameter rows first.
QString AlarmDeleteSql(int instanceId);

// ---- Rules ----

// A typed amount or quantity read as a 32-bit signed integer; its canonical text ("007" ->
// "7"), nothing when it does not read.
std::optional<QString> ReadAlarmNumber(const QString& text);

// What an instance holds in the editors.
struct TAlarmInstanceInput {
    QString Names;
    QString Phones;
    bool Enabled = true;
    QStringList Values;  // one per parameter, in the order of the definition's parameters
    QStringList Texts;
};

// The writes of one save: a stored instance one statement batch, a new one the instance row
// followed by its parameter rows (inserted in one call).
struct TAlarmSavePlan {
    bool Abort = false;          // the parameter counts don't match: nothing is written
    QString Statements;          // stored instance
    QStringList ParamDefineIds;  // new instance: the parameters' definition ids
};

// defineParamIds: the definition's parameter ids joined with ","; paramRowIds: the stored
// instance's parameter row ids (empty for a new one, currentId 0). One-parameter pages use
// the first definition id (-1 when there is none); two-parameter pages need exactly as many
// definition ids and row ids as values.
TAlarmSavePlan PlanAlarmSave(int defineId, const QString& defineParamIds, int currentId,
                             const QStringList& paramRowIds, const TAlarmInstanceInput& input);

// The inserted rows, as packets for DatasetInsertIdentity.
QVariant AlarmInstancePacket(int defineId, const TAlarmInstanceInput& input);
QVariant AlarmParamsPacket(int instanceId, const QStringList& paramDefineIds,
                           const TAlarmInstanceInput& input);

// ---- The pages ----

enum class TAlarmChooser { None, Goods, Partner };

// What one family of pages differs in.
struct TAlarmFamily {
    QString Title;   // fixed title label; empty: "%s：" with the opening title
    QString Before;  // condition line: text, chooser, middle, comparison, number, after
    QString Middle;
    QString Compare;
    QString After;
    TAlarmChooser Chooser = TAlarmChooser::None;
    bool HasNumber = true;
    struct TColumn {
        const char16_t* FieldName;
        const char16_t* Title;
        int Width;
    };
    std::vector<TColumn> Columns;
    QString ChooserEmpty;  // checks after the receivers
    QString NumberEmpty;
    QString NumberBad;

    int ParamCount() const {
        return (Chooser != TAlarmChooser::None ? 1 : 0) + (HasNumber ? 1 : 0);
    }
};

const TAlarmFamily& SaleAlarmFamily();
const TAlarmFamily& StoreAlarmFamily();
const TAlarmFamily& ReceiveFeeAlarmFamily();
const TAlarmFamily& StockAlarmFamily();

// The fields of the instance list, in order.
QString AlarmListFields();

class TfrmSmsAlarmPage : public TYbExceptionForm, public ISaveableForm {
public:
    ~TfrmSmsAlarmPage() override;

    // The form's controls.
    QLabel* lblHintContent;
    QLabel* lblFuncTitle;
    QPushButton* btnReportList;
    QPushButton* btnAdd;
    QPushButton* btnDelete;
    QWidget* pnlReportList;
    TSMSDbGrid* grdAlertList;
    QWidget* pnlDetail;
    QLineEdit* edtTotal;
    QLineEdit* edtGoods;
    QLineEdit* edtPartners;
    QPushButton* btnSave;
    TfraSmsReceiver* fraSmsReceiver;
    QCheckBox* ckEnabled;

    TStringDataset& List() { return list_; }
    int DefineId() const { return defineId_; }
    const QString& DefineParamIds() const { return defineParamIds_; }
    int CurrentId() const { return currentId_; }
    const QString& ItemId() const { return itemId_; }

    bool IsModified() override;
    void SaveChanges() override;

    void LoadInstances();
    void ShowCurrentInstance();
    void NewInstance();
    void AskSave();
    void Save(bool showAfter);
    void ValidateInput();
    // Writes the instance; answers its parameter row ids.
    QStringList SaveInstance(const TAlarmInstanceInput& input, const QStringList& paramRowIds);
    void UpdateInstanceRow(const TAlarmInstanceInput& input, const QStringList& paramRowIds);
    bool DeleteInstance(int id);
    void HookScroll();
    void UnhookScroll();

    // Handlers.
    void FormShow();
    void btnReportListClick();
    void btnAddClick();
    void btnDeleteClick();
    void btnSaveClick();
    void grdAlertListCellClick();
    void edtChooserClick();
    void EditChange();

protected:
    TfrmSmsAlarmPage(const TAlarmFamily& family, QWidget* parent);
    // Stores the opening arguments and loads the definition and its instances.
    void Open(const QString& imName, const QString& title, const QString& hint);
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* ChooserEdit() const;
    TAlarmInstanceInput ReadInput() const;
    QStringList StoredParamRowIds();
    void FailBox(const QString& text);

    const TAlarmFamily& family_;
    std::unique_ptr<Ui::TfrmSmsSaleAlarm> ui_;
    TStringDataset list_;
    std::unique_ptr<TDataSource> source_;
    QString imName_;
    QString hint_;
    int defineId_ = 0;
    QString defineParamIds_;
    int currentId_ = 0;
    bool modified_ = false;
    bool shown_ = false;
    QString itemId_;
    QString itemName_;
};

// "大额销售通知" and the other bill notices: one amount.
class TfrmSmsSaleAlarm : public TfrmSmsAlarmPage {
public:
    explicit TfrmSmsSaleAlarm(QWidget* parent = nullptr);
    void OpenNotify(const QString& imName, const QString& title, const QString& hint);
};

// The tool window's page slots: a page made and opened on its definition name.
std::unique_ptr<QWidget> CreateSaleAlarmPage(QWidget* owner, const QString& definitionName,
                                             const QString& title, const QString& hint);
template <class Page>
std::unique_ptr<QWidget> CreateAlarmPage(QWidget* /*owner*/, const QString& definitionName,
                                         const QString& hint) {
    auto page = std::make_unique<Page>();
    page->OpenNotify(definitionName, hint);
    return page;
}

}  // namespace yb
