#pragma once

// What the server recorded for one quick query code: phone queries answered and scheduled
// report sends.

#include "client/shell/ybFormIntf.h"
#include "platform/data/DBClient.h"
#include "platform/ui/Grids.h"

#include <functional>
#include <memory>

namespace Ui {
class TfrmSmsMobilQryLog;
}

namespace yb {

QString QueryLogSql(const QString& code);
void SetupQueryLogGrid(TStringGridModel& grid);
// Numbered rows of time, mobile, kind and answer; without rows one blank row numbered "1".
void FillQueryLogGrid(TStringGridModel& grid, TDataSet& rows);

// Opens the rows of a query (OpenSql by default).
using TQueryLogOpener = std::function<void(const QString& sql, TClientDataSet& rows)>;

class TfrmSmsMobilQryLog : public TYbExceptionForm {
public:
    explicit TfrmSmsMobilQryLog(QWidget* parent = nullptr, TQueryLogOpener opener = {});
    ~TfrmSmsMobilQryLog() override;

    TStringGridModel& Grid();
    void SetModule(int codeId, const QString& code, const QString& name, const QString& params);
    void LoadQueryLog();

    void Button1Click();
    void Button8Click();
    void btnHelpClick();

private:
    std::unique_ptr<Ui::TfrmSmsMobilQryLog> ui_;
    TQueryLogOpener opener_;
    int codeId_ = 0;
    QString code_;
    QString name_;
    QString params_;
};

// Asks for a code, then shows its log.
void ShowMobileQueryLog();

}  // namespace yb
