/*
 * Shows one group's sent-message history for a chosen date range in a modal dialog. The
 * constructor builds a four-column grid with a title row and one empty row. It sets the range to
 * run from the first of the current month to today and binds the message list to its data source.
 * OK checks the range, has the source load that group's messages between the two dates, and lets
 * the list refill the grid. The destructor detaches the list from the source again.
 */
#include "client/messaging/groups/fuHistoryMessage.h"

#include "client/shell/ybUtilsEx.h"
#include "platform/ui/ModalHook.h"
#include "platform/win/Clock.h"

#include "ui_fuHistoryMessage.h"

#include <QDateEdit>
#include <QPushButton>

#include <iterator>

namespace yb {

// Equal dates pass, so a one-day range is allowed; only a begin strictly after the end is refused.
void CheckHistoryRange(const QDate& begin, const QDate& end) {
    if (begin > end) throw EYbException(QStringLiteral("开始时间必须比结束时间小！"));
}

TfmHistoryMessage::TfmHistoryMessage(int groupId, QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfmHistoryMessage>()), groupId_(groupId) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    dtpBeginDate = ui_->dtpBeginDate;
    dtpEndDate = ui_->dtpEndDate;
    btnOK = ui_->btnOK;
    sgdMessages = ui_->sgdMessages;
    btnClose = ui_->btnClose;

    struct TColumn {
        const char16_t* Title;
        int Width;
    };
    static const TColumn columns[] = {
        {u"序号", 30}, {u"发送时间", 130}, {u"发送人", 80}, {u"内容", 260}};
    TStringGridModel& grid = Messages();
    grid.SetColCount(std::size(columns));
    // Two rows: the title row 0 plus one empty data row, so the grid has a body before any load.
    grid.SetRowCount(2);
    for (int col = 0; col < grid.ColCount(); ++col) {
        grid.SetCells(col, 0, QString::fromUtf16(columns[col].Title));
        grid.SetColWidth(col, columns[col].Width);
    }

    const QDate today = ToQDate(Date());
    // Day 1 of today's year and month; e.g. on the 17th the range starts on the 1st of that month.
    dtpBeginDate->setDate(QDate(today.year(), today.month(), 1));
    dtpEndDate->setDate(today);
    messages_.SetDataSource(&source_);
    ConnectGuarded(btnOK, &QPushButton::clicked, this, &TfmHistoryMessage::btnOKClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

TfmHistoryMessage::~TfmHistoryMessage() {
    messages_.SetDataSource(nullptr);
}

TStringGridModel& TfmHistoryMessage::Messages() {
    return sgdMessages->Model();
}

void TfmHistoryMessage::btnOKClick() {
    const QDate begin = dtpBeginDate->date();
    const QDate end = dtpEndDate->date();
    // The check raises before any load, so an inverted range leaves the grid as it was.
    CheckHistoryRange(begin, end);
    source_.Load(groupId_, FromQDate(begin), FromQDate(end));
    messages_.FillGrid(Messages());
}

void ShowHistoryMessage(int groupId) {
    TfmHistoryMessage form(groupId);
    ExecModal(form);
}

}  // namespace yb
