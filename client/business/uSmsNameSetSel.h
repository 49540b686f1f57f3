#pragma once

// The picker of one quick query code (a query module), for the query log and the report
// rules.

#include "client/shell/ybFormIntf.h"
#include "platform/ui/Grids.h"

#include <memory>

namespace Ui {
class TfrmSmsNameSetSel;
}

namespace yb {

// The codes to choose from; without the built-in report codes unless includeBuiltIn.
QString QueryModulesSql(bool includeBuiltIn);
void SetupQueryModuleGrid(TStringGridModel& grid);

class TfrmSmsNameSetSel : public TYbExceptionForm {
public:
    explicit TfrmSmsNameSetSel(QWidget* parent = nullptr);
    ~TfrmSmsNameSetSel() override;

    TStringGridModel& Grid();
    void LoadModules(bool includeBuiltIn);
    // Takes the current row when it holds a code and closes with OK.
    void StringGrid1DblClick();

    int CodeId() const { return codeId_; }
    QString QryCode() const { return qryCode_; }
    QString QryName() const { return qryName_; }
    QString Params() const { return params_; }

private:
    std::unique_ptr<Ui::TfrmSmsNameSetSel> ui_;
    int codeId_ = 0;
    QString qryCode_;
    QString qryName_;
    QString params_;
};

// True with the chosen code's key, code, name and parameter description.
bool SelectQueryModule(int& codeId, QString& qryCode, QString& qryName, bool includeBuiltIn,
                       QString& params);

}  // namespace yb
