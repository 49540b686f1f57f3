#pragma once

// The quick query codes: switched on and off, described, and the mobiles allowed to query
// each of them.

#include "client/shell/ybFormIntf.h"
#include "platform/data/DB.h"
#include "platform/ui/Grids.h"

#include <functional>
#include <memory>

namespace Ui {
class TfrmSmsSimpleNameSet;
}

namespace yb {

enum TQueryCodeColumn : int {
    qcRowNo = 0,
    qcCode = 1,
    qcVersion = 2,
    qcName = 3,
    qcProc = 4,
    qcParams = 5,
    qcState = 6,
    qcContent = 7,
    qcDetail = 8,
    qcMobiles = 9
};

QString QueryCodeListSql();
// The update that switches one code on or off.
QString QueryCodeStateSql(const QString& code, bool enabled);
// The delete of a code's own mobiles, then the insert script of one row per mobile.
QString ReplaceCodeMobilesSql(const QString& code, const QString& mobiles);
// "已启用" for 1, else "未启用".
QString QueryCodeStateText(int state);

void SetupQueryCodeGrid(TStringGridModel& grid);
// Rows from 1 out of the list query's rows; row count rows + 1, at least 2.
void FillQueryCodeGrid(TStringGridModel& grid, TDataSet& codes,
                       const std::function<QString(const QString& code)>& mobilesOf);
// Switches the codes of the rows from 1 until the first row without a number; a state cell
// changes only when its update ran.
void SetAllQueryCodeStates(TStringGridModel& grid, bool enabled,
                           const std::function<bool(const QString& sql)>& doSql);

// The allowed mobiles of a code joined with ","; "" when none or the query fails.
QString GetCodeMobiles(const QString& code);

class TfrmSmsSimpleNameSet : public TYbExceptionForm {
public:
    explicit TfrmSmsSimpleNameSet(QWidget* parent = nullptr);
    ~TfrmSmsSimpleNameSet() override;

    TStringGridModel& Grid();

    void FormCreate();
    void Button1Click();
    void StringGrid1DblClick();
    void Button2Click();
    void Button3Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void Button9Click();
    void btnHelpClick();

private:
    // The current row when its number cell is filled, else 0.
    int numberedRow();
    void setState(bool enabled);
    void showDetail();

    std::unique_ptr<Ui::TfrmSmsSimpleNameSet> ui_;
};

// Modal, without owner.
void ShowQueryCodeManager();

}  // namespace yb
