/*
 * Shows the account's broadcasts in a grid and routes add, modify and delete through the editor
 * dialog and the relay. Hidden grid columns keep each row's id and numeric type, and the buttons
 * read these back from the current row. After a successful change the list is fetched again and
 * rebuilt from the packet. Row 0 holds the titles, and at least one data row is kept, numbered "1"
 * even when empty.
 */
#include "client/messaging/broadcasts/uSMSBroadcast.h"

#include "client/messaging/broadcasts/uSMSBroadcastMod.h"
#include "client/service/uSmsCom.h"
#include "platform/data/DBClient.h"
#include "platform/ui/Application.h"
#include "platform/ui/Grids.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"
#include "platform/win/SysUtils.h"

#include "ui_uSMSBroadcast.h"

#include <QPushButton>

namespace yb {

namespace {

// colId and colTypeNo get width 0 below, so they hold data the user does not see; colCount, 7,
// sizes the column table.
enum TBroadcastColumn : int {
    colRowNo,
    colContent,
    colType,
    colCreateTime,
    colFinishTime,
    colId,
    colTypeNo,
    colCount
};

constexpr int kRowHeight = 21;

QString timeText(TDateTime value) {
    return ToQDateTime(value).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

QString BroadcastTypeText(int type) {
    switch (type) {
        case 0:
            return QStringLiteral("内部广播");
        case 1:
            return QStringLiteral("客户广播");
        default:
            return {};
    }
}

void SetupBroadcastGrid(TStringGridModel& grid) {
    struct TColumn {
        const char16_t* Title;
        int Width;
    };
    static const TColumn columns[colCount] = {
        {u"行号", 30},      {u"广播内容", 260}, {u"广播类型", 60},    {u"创建时间", 120},
        {u"截至时间", 120}, {u"ID", 0},         {u"BroadcastType", 0}};
    grid.SetColCount(colCount);
    grid.SetDefaultRowHeight(kRowHeight);
    for (int col = 0; col < colCount; ++col) {
        grid.SetCells(col, 0, QString::fromUtf16(columns[col].Title));
        grid.SetColWidth(col, columns[col].Width);
    }
}

void FillBroadcastGrid(TStringGridModel& grid, const QVariant& packet) {
    TClientDataSet rows;
    rows.SetData(packet);
    const int count = rows.Active() ? rows.RecordCount() : 0;
    // One data row is kept even without records, plus the title row: 3 records give 4 rows, and
    // none gives 2.
    grid.SetRowCount(qMax(count, 1) + 1);
    // Every data cell is blanked first, so no text from an earlier fill is left in reused rows.
    for (int row = 1; row < grid.RowCount(); ++row)
        for (int col = 0; col < colCount; ++col)
            grid.SetCells(col, row, QString());
    grid.SetCells(colRowNo, 1, QStringLiteral("1"));
    if (count == 0) return;
    int row = 1;
    // Grid row and record advance together; row numbers start at 1, below the title row.
    for (rows.First(); !rows.Eof(); rows.Next(), ++row) {
        const int type = rows.FieldByName(u"BroadcastType").AsInteger();
        grid.SetCells(colRowNo, row, QString::number(row));
        grid.SetCells(colContent, row, rows.FieldByName(u"Content").AsString());
        grid.SetCells(colType, row, BroadcastTypeText(type));
        grid.SetCells(colCreateTime, row, timeText(rows.FieldByName(u"CreateTime").AsDateTime()));
        grid.SetCells(colFinishTime, row, timeText(rows.FieldByName(u"FinishTime").AsDateTime()));
        grid.SetCells(colId, row, rows.FieldByName(u"Id").AsString());
        grid.SetCells(colTypeNo, row, QString::number(type));
    }
}

TfrmSMSBroadcast::TfrmSMSBroadcast(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSMSBroadcast>()) {
    ui_->setupUi(this);
    ConnectGuarded(ui_->btnAdd, &QPushButton::clicked, this, &TfrmSMSBroadcast::btnAddClick);
    ConnectGuarded(ui_->btnModify, &QPushButton::clicked, this, &TfrmSMSBroadcast::btnModifyClick);
    ConnectGuarded(ui_->btnDelete, &QPushButton::clicked, this, &TfrmSMSBroadcast::btnDeleteClick);
    ConnectGuarded(ui_->btnClose, &QPushButton::clicked, this, &TfrmSMSBroadcast::btnCloseClick);
    // A double click on a row takes the same edit path as the modify button.
    ConnectGuarded(ui_->strngrdBroadcast, &QAbstractItemView::doubleClicked, this,
                   &TfrmSMSBroadcast::btnModifyClick);
    FormCreate();
}

TfrmSMSBroadcast::~TfrmSMSBroadcast() = default;

TStringGridModel& TfrmSMSBroadcast::Grid() {
    return ui_->strngrdBroadcast->Model();
}

void TfrmSMSBroadcast::FormCreate() {
    setWindowTitle(QStringLiteral("广播"));
    SetupBroadcastGrid(Grid());
    // The empty numbered row is set before loading, so the grid stays usable when the load is
    // refused.
    Grid().SetRowCount(2);
    Grid().SetCells(colRowNo, 1, QStringLiteral("1"));
    LoadBroadcasts();
}

void TfrmSMSBroadcast::LoadBroadcasts() {
    QVariant packet;
    // A refused call or an empty packet leaves the grid as it was.
    if (!GetBroadcasts(packet) || packet.isNull() || !packet.isValid()) return;
    FillBroadcastGrid(Grid(), packet);
}

int TfrmSMSBroadcast::currentId() const {
    const TStringGridModel& grid = ui_->strngrdBroadcast->Model();
    // The title row has no id, and an empty data row gives 0 because its empty id cell converts to
    // 0.
    if (grid.Row() < 1) return 0;
    return grid.Cells(colId, grid.Row()).toInt();
}

void TfrmSMSBroadcast::btnAddClick() {
    // -1 and empty values mark a new broadcast; the list is reloaded only when the editor reports
    // a save.
    if (ShowBroadcastEditor(false, -1, QString(), TDateTime(), 0)) LoadBroadcasts();
}

void TfrmSMSBroadcast::btnModifyClick() {
    const int id = currentId();
    if (id == 0) return;
    const TStringGridModel& grid = Grid();
    const int row = grid.Row();
    TDateTime finishTime;
    // The finish time is read back from the displayed text; text that does not parse gives an
    // empty TDateTime.
    if (!TryStrToDateTime(grid.Cells(colFinishTime, row), finishTime)) finishTime = TDateTime();
    if (ShowBroadcastEditor(true, id, grid.Cells(colContent, row), finishTime,
                            grid.Cells(colTypeNo, row).toInt()))
        LoadBroadcasts();
}

void TfrmSMSBroadcast::btnDeleteClick() {
    const int id = currentId();
    if (id == 0) return;
    if (ShowMessageBox({QStringLiteral("系统提示"), QStringLiteral("确实要删除广播吗？"),
                        TMsgIcon::Question, TMsgButtons::OkCancel}) != IDOK)
        return;
    QString lastError;
    // On refusal only a generic message is shown, not the server's lastError text.
    if (DeleteBroadcast(id, lastError)) {
        LoadBroadcasts();
    } else {
        ShowMessageBox({QStringLiteral("系统提示"), QStringLiteral("删除失败！"),
                        TMsgIcon::Information, TMsgButtons::Ok});
    }
}

void TfrmSMSBroadcast::btnCloseClick() {
    close();
}

void ShowBroadcastManager() {
    // The list lives on the stack for the modal run and is gone when it returns.
    TfrmSMSBroadcast list(Application().Window());
    ExecModal(list);
}

}  // namespace yb
