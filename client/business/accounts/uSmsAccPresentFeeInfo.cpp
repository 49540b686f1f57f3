/*
 * Lists the account's gift messages in a five-column grid below a title row. The constructor
 * passes GetPresentInfo's data set to FillPresentGrid, or null when the call fails.
 */
#include "client/business/accounts/uSmsAccPresentFeeInfo.h"

#include "client/service/uSmsCom.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalHook.h"

#include "ui_uSmsAccPresentFeeInfo.h"

namespace yb {

void FillPresentGrid(TStringGridModel& grid, TClientDataSet* gifts) {
    static const char16_t* const titles[] = {u"行号", u"赠送时间", u"赠送条数", u"赠送短信到期时间",
                                             u"到期后扣减条数"};
    grid.SetColCount(5);
    grid.SetDefaultRowHeight(21);
    grid.SetOptions(grid.Options() | goRowSelect);
    // Wide enough for the titles and a whole date and time.
    static const int widths[] = {30, 150, 70, 150, 110};
    for (int col = 0; col < 5; ++col) {
        grid.SetCells(col, 0, QString::fromUtf16(titles[col]));
        grid.SetColWidth(col, widths[col]);
    }
    // Every old row is blanked before the resize, so the rows that survive it hold no text from an
    // earlier fill.
    for (int row = 1; row < grid.RowCount(); ++row)
        for (int col = 0; col < grid.ColCount(); ++col)
            grid.SetCells(col, row, QString());
    // With no data set, the grid shows one row numbered 1 with empty cells.
    grid.SetRowCount(2);
    grid.SetCells(0, 1, QStringLiteral("1"));
    if (!gifts) return;
    // Row 0 holds the titles, so 3 gifts give 4 rows. An empty result gives 1 row and removes the
    // numbered empty row.
    grid.SetRowCount(gifts->RecordCount() + 1);
    int row = 1;
    for (gifts->First(); !gifts->Eof(); gifts->Next(), ++row) {
        // Numbers count from 1 with the data rows.
        grid.SetCells(0, row, QString::number(row));
        int col = 1;
        // The field order matches columns 1 to 4.
        for (const char16_t* field : {u"DateTime", u"Count", u"ExpireDateTime", u"ExpireCutCount"})
            grid.SetCells(col++, row, gifts->FieldByName(field).AsString());
    }
}

TfrmSmsAccPresentFeeInfo::TfrmSmsAccPresentFeeInfo(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsAccPresentFeeInfo>()) {
    ui_->setupUi(this);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    TClientDataSet gifts;
    FillPresentGrid(Grid(), GetPresentInfo(gifts) ? &gifts : nullptr);
}

TfrmSmsAccPresentFeeInfo::~TfrmSmsAccPresentFeeInfo() = default;

TStringGridModel& TfrmSmsAccPresentFeeInfo::Grid() {
    return ui_->grdPresent->Model();
}

void ShowPresentFeeInfo() {
    TfrmSmsAccPresentFeeInfo form(Application().Window());
    ExecModal(form);
}

}  // namespace yb
