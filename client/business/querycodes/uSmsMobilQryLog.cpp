/*
 * Shows the receive-log rows recorded for one quick query code in a modal grid. SetModule stores
 * the chosen code and its name. LoadQueryLog opens QueryLogSql through the opener and fills the
 * grid with FillQueryLogGrid. Button1 picks another code through SelectQueryModule and reloads.
 * The opener defaults to OpenSql and can be replaced, so the grid can be filled from another
 * source of rows.
 */
#include "client/business/querycodes/uSmsMobilQryLog.h"

#include "client/business/uSmsNameSetSel.h"
#include "client/service/uSmsCom.h"
#include "platform/ui/ModalHook.h"

#include "ui_uSmsMobilQryLog.h"

namespace yb {

// Only rows with SmsType 2 or 3 and State 10 are listed. FillQueryLogGrid labels type 2 as a phone
// query and every other type as a scheduled send.
QString QueryLogSql(const QString& code) {
    return QStringLiteral(
               "select RecSTime,PhoneNo,SmsType,Response from Sms_ReceiveLog  where "
               "SmsType in (2,3) and State=10 and QryCode = ") +
           SqlStr(code);
}

void SetupQueryLogGrid(TStringGridModel& grid) {
    const QStringList titles{QStringLiteral("行号"), QStringLiteral("查询时间"),
                             QStringLiteral("查询手机"), QStringLiteral("短信类型"),
                             QStringLiteral("反馈内容")};
    grid.SetColCount(5);
    grid.SetDefaultRowHeight(21);
    grid.SetOptions(grid.Options() | goRowSelect | goColSizing);
    for (int col = 0; col < 5; ++col)
        grid.SetCells(col, 0, titles[col]);
    grid.SetColWidth(0, 30);
    grid.SetColWidth(1, 130);
    grid.SetColWidth(2, 100);
    grid.SetColWidth(3, 70);
    grid.SetColWidth(4, 260);
    grid.SetRowCount(2);
}

void FillQueryLogGrid(TStringGridModel& grid, TDataSet& rows) {
    // An inactive set counts as no rows. Three records give four grid rows; no records give two,
    // the title and a blank row numbered 1.
    const int count = rows.Active() ? rows.RecordCount() : 0;
    grid.SetRowCount(std::max(count + 1, 2));
    if (count == 0) {
        grid.SetCells(0, 1, QStringLiteral("1"));
        for (int col = 1; col < 5; ++col)
            grid.SetCells(col, 1, QString());
        return;
    }
    // The fields are looked up once and then read on each pass of the loop.
    TField& time = rows.FieldByName(u"RecSTime");
    TField& phone = rows.FieldByName(u"PhoneNo");
    TField& type = rows.FieldByName(u"SmsType");
    TField& response = rows.FieldByName(u"Response");
    const QString query = QStringLiteral("手机查询");
    const QString scheduled = QStringLiteral("定时发送");
    int row = 1;
    for (rows.First(); !rows.Eof(); rows.Next(), ++row) {
        grid.SetCells(0, row, QString::number(row));
        grid.SetCells(1, row, time.AsString());
        grid.SetCells(2, row, phone.AsString());
        grid.SetCells(3, row, type.AsInteger() == 2 ? query : scheduled);
        grid.SetCells(4, row, response.AsString());
    }
}

TfrmSmsMobilQryLog::TfrmSmsMobilQryLog(QWidget* parent, TQueryLogOpener opener)
    : TYbExceptionForm(parent),
      ui_(std::make_unique<Ui::TfrmSmsMobilQryLog>()),
      opener_(opener ? std::move(opener)
                     : TQueryLogOpener(
                           [](const QString& sql, TClientDataSet& rows) { OpenSql(sql, rows); })) {
    ui_->setupUi(this);
    ConnectGuarded(ui_->Button1, &QPushButton::clicked, this, &TfrmSmsMobilQryLog::Button1Click);
    ConnectGuarded(ui_->Button8, &QPushButton::clicked, this, &TfrmSmsMobilQryLog::Button8Click);
    ConnectGuarded(ui_->btnHelp, &QPushButton::clicked, this, &TfrmSmsMobilQryLog::btnHelpClick);
    SetupQueryLogGrid(Grid());
}

TfrmSmsMobilQryLog::~TfrmSmsMobilQryLog() = default;

TStringGridModel& TfrmSmsMobilQryLog::Grid() {
    return ui_->StringGrid1->Model();
}

void TfrmSmsMobilQryLog::SetModule(int codeId, const QString& code, const QString& name,
                                   const QString& params) {
    codeId_ = codeId;
    code_ = code;
    name_ = name;
    params_ = params;
}

void TfrmSmsMobilQryLog::LoadQueryLog() {
    ui_->lbDate->setText(QStringLiteral("模块名称：") + name_);
    TClientDataSet rows;
    // Errors from the opener are not caught here.
    opener_(QueryLogSql(code_), rows);
    FillQueryLogGrid(Grid(), rows);
}

void TfrmSmsMobilQryLog::Button1Click() {
    int codeId = 0;
    QString code;
    QString name;
    QString params;
    // If the selection is cancelled, the current module and grid stay as they are.
    if (!SelectQueryModule(codeId, code, name, false, params)) return;
    SetModule(codeId, code, name, params);
    LoadQueryLog();
}

void TfrmSmsMobilQryLog::Button8Click() {
    reject();
}

void TfrmSmsMobilQryLog::btnHelpClick() {
    ShowHelpTopic(QStringLiteral("短信业务查询"));
}

void ShowMobileQueryLog() {
    int codeId = 0;
    QString code;
    QString name;
    QString params;
    // Nothing is shown when no code is chosen.
    if (!SelectQueryModule(codeId, code, name, true, params)) return;
    TfrmSmsMobilQryLog form;
    form.SetModule(codeId, code, name, params);
    // The log is loaded before the modal loop starts.
    form.LoadQueryLog();
    ExecModal(form);
}

}  // namespace yb
