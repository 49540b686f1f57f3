#pragma once

// The send statistics: how many messages the current operator sent in a date range.

#include "client/messaging/uSmsSel.h"
#include "client/shell/ybFormIntf.h"
#include "platform/ui/Grids.h"

#include <memory>

namespace Ui {
class TfrmSmsSendstat;
}

namespace yb {

class TDataSet;

// "查询时间：<begin> 至 <end>"
QString RangeCaption(const TRecCondition& condition);
// The count of the operator's sent rows (marked deleted or not) in the range.
QString SendStatisticsSql(const QString& operatorAccount, const QString& operatorId,
                          const TRecCondition& condition);
// Header and one empty row; with rows, one line per row and the "合计" line.
void SetupSendStatisticsGrid(TStringGridModel& grid);
void FillSendStatistics(TStringGridModel& grid, TDataSet& rows);

class TfrmSmsSendstat : public TYbExceptionForm {
public:
    explicit TfrmSmsSendstat(QWidget* parent = nullptr);
    ~TfrmSmsSendstat() override;

    TStringGridModel& Grid();
    void Load(const TRecCondition& condition);

    void btnCloseClick();

private:
    std::unique_ptr<Ui::TfrmSmsSendstat> ui_;
};

// Asks the range (both dates at today) and shows the current operator's count.
void ShowSendStatistics();

}  // namespace yb
