#pragma once

// The broadcast list of the administrator: the account's broadcasts with their type and
// times; new, modify and delete through the editor and the relay.

#include "client/shell/ybFormIntf.h"

#include <QVariant>

#include <memory>

namespace Ui {
class TfrmSMSBroadcast;
}

namespace yb {

class TStringGridModel;

// Titles, widths and row height of the list; rows are not touched.
void SetupBroadcastGrid(TStringGridModel& grid);
// The broadcasts of the packet, one row each; without rows one empty row numbered "1".
void FillBroadcastGrid(TStringGridModel& grid, const QVariant& packet);
// "内部广播" / "客户广播", "" for another type.
QString BroadcastTypeText(int type);

class TfrmSMSBroadcast : public TYbExceptionForm {
public:
    explicit TfrmSMSBroadcast(QWidget* parent = nullptr);
    ~TfrmSMSBroadcast() override;

    TStringGridModel& Grid();
    void LoadBroadcasts();

    void btnAddClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnCloseClick();

private:
    void FormCreate();
    // The id of the current row, or 0 when it has none.
    int currentId() const;

    std::unique_ptr<Ui::TfrmSMSBroadcast> ui_;
};

void ShowBroadcastManager();

}  // namespace yb
