#pragma once

// The receiver picker: persons from the operator's address book or the ERP database's
// employees and partners, any number marked, handed back in grid order.
//
// The rules (which pages show, the SQL, filling, marking, the result) are free functions over
// the grid model and plain values, so they run without a window.

#include "client/messaging/send/uSmsSend.h"
#include "client/service/uSmsCom.h"
#include "client/shell/ybFormIntf.h"
#include "platform/data/DBClient.h"
#include "platform/ui/Grids.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace Ui {
class TfrmSelContactor;
}

namespace yb {

// ---- Pages ----

enum class TContactorPage { Local, Trelm };

// Which tabs show and which page is loaded and made active (none for an unknown mode).
struct TContactorPagePlan {
    bool LocalVisible = true;
    bool TrelmVisible = true;
    std::optional<TContactorPage> Active;
    bool operator==(const TContactorPagePlan&) const = default;
};

// The ERP checks of the stand-alone and docked modes, asked in this order and only while
// the answer still matters.
struct TContactorPageChecks {
    std::function<bool()> IsNullConfig;
    std::function<bool()> HasErpSuperUserProc;
};

// mode: 0 both pages as available, 1 the address book where possible, 2 the ERP page where
// possible.
TContactorPagePlan PlanContactorPages(TRunMode runMode, bool accountReady, bool erpAllowed,
                                      int mode, const TContactorPageChecks& checks);

// ---- SQL ----

// Values of the group combo besides the groups' ids.
inline constexpr int kAllContactorsValue = 0;
inline constexpr int kUngroupedContactorsValue = 99999999;

QString ContactorGroupsSql(qint64 operId);
// The contacts of a group combo value: name, mobile, id.
QString GroupContactorsSql(int groupValue, qint64 operId);
// Names containing the text as typed.
QString SearchContactorsSql(const QString& text, qint64 operId);

QString ErpContactorTypesSql(const QString& erpUser, const QString& erpPassword);
QString ErpContactorsSql(const QString& erpUser, const QString& erpPassword,
                         const QString& typeCode);
QString ErpSearchContactorsSql(const QString& erpUser, const QString& erpPassword,
                               const QString& text);
QString PartnersByEmployeeSql(const QString& employeeId);
QString PartnersByGoodsSql(const QString& goodsId);

// ---- The grid ----

enum TSelContactorColumn { sccRowNo, sccChoice, sccName, sccMobile, sccId, sccCount };

// Titles, widths (the id hidden) and row height; not editable.
void SetupContactorGrid(TStringGridModel& grid);
// The rows whose mobile passes the check, numbered from 1; address-book rows are read by
// position (name, mobile, id), ERP rows by FullName and Mobile. Without any, one blank row
// numbered "1".
void FillContactorGrid(TStringGridModel& grid, TClientDataSet& rows, TContactorPage source);
// The blank state: one empty row numbered "1".
void ClearContactorGrid(TStringGridModel& grid);

enum class TMarkResult { Marked, AlreadyMarked, Refused, NoRow };
// Marks a data row whose mobile is valid; Refused wants the user told.
TMarkResult MarkContactor(TStringGridModel& grid, int row);
void UnmarkContactor(TStringGridModel& grid, int row);
bool IsContactorMarked(const TStringGridModel& grid, int row);
// Flips the mark of a row with a valid mobile; false when nothing changed.
bool ToggleContactor(TStringGridModel& grid, int row);
bool AnyContactorMarked(const TStringGridModel& grid);
// The marked rows in grid order; ids (as numbers) only for the address book.
void ContactorResult(const TStringGridModel& grid, bool withIds, TSmsRec2& result);

// ---- The window ----

class TfrmSelContactor : public TYbExceptionForm {
public:
    explicit TfrmSelContactor(QWidget* parent = nullptr);
    ~TfrmSelContactor() override;

    QTabWidget* pgcContactor;
    QWidget* tsLocal;
    QWidget* tsTrelm;
    QComboBox* cmbGroup;
    QLineEdit* edtSearch;
    QPushButton* btnSearch;
    QComboBox* cbTrelmGroup;
    QLineEdit* edtTrelmSearch;
    QPushButton* btnTrelmSearch;
    QWidget* pnlRadioBtns;
    QRadioButton* RBtnNormal;
    QRadioButton* RBtnEmployee;
    QRadioButton* RBtnGoods;
    QWidget* pnlNormal;
    QWidget* pnlEmployee;
    QWidget* pnlGoods;
    QLineEdit* edtEmployee;
    QLineEdit* edtGoods;
    QPushButton* btnEmployeeSearch;
    QPushButton* btnGoodsSearch;
    QLabel* lblTrelmHint;
    TStringGrid* grdContactor;
    QPushButton* btnSelect;
    QPushButton* btnSelectAll;
    QPushButton* btnSelectNone;
    QPushButton* btnOK;
    QPushButton* btnCancel;

    // The employee and goods item chosen last.
    QString EmployeeId;
    QString EmployeeName;
    QString GoodsId;
    QString GoodsName;

    TStringGridModel& Grid();
    bool LocalActive() const;
    // Applies the page plan of the session's run mode; SQL failures pass to the caller.
    void Open(int groupId, bool erpAllowed, int mode);
    // Group combo refilled, the group's contacts listed, its item chosen (item 0 when no
    // item holds the id, whose contacts are then listed).
    void LoadAddressBook(int groupId);
    void LoadErpPage();
    void BuildResult(TSmsRec2& result) const;

    // Handlers.
    void pgcContactorChange();
    void cmbGroupSelect();
    void btnSearchClick();
    void cbTrelmGroupSelect();
    void btnTrelmSearchClick();
    void RBtnNormalClick();
    void RBtnEmployeeClick();
    void RBtnGoodsClick();
    void edtEmployeeClick();
    void edtGoodsClick();
    void btnEmployeeSearchClick();
    void btnGoodsSearchClick();
    void btnSelectClick();
    void btnSelectAllClick();
    void btnSelectNoneClick();
    void grdContactorDblClick();
    void btnOKClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void listContacts(const QString& sql, TContactorPage source);
    void showSearchPanel(QWidget* panel);
    // Marks with the refusal shown; true when newly marked.
    bool markRow(int row);

    std::unique_ptr<Ui::TfrmSelContactor> ui_;
    bool opened_ = false;
};

// Shows the picker; true with the marked receivers after OK (result untouched otherwise).
bool SelectContactors(TSmsRec2& result, int groupId, bool erpAllowed, int mode);

}  // namespace yb
