#include "client/shell/uSmsAccountSel.h"

#include "platform/data/DB.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace yb {

namespace {

const QString kTick = QStringLiteral("√");

enum TAccountColumn : int { colRowNo = 0, colChosen = 1, colAccount = 2, colCount = 3 };

void setCell(QTableWidget& grid, int row, int column, const QString& text) {
    auto* item = new QTableWidgetItem(text);  // NOLINT: the grid owns its items
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grid.setItem(row, column, item);
}

QString cellText(const QTableWidget& grid, int row, int column) {
    const QTableWidgetItem* item = grid.item(row, column);
    return item ? item->text() : QString();
}

}  // namespace

TfrmSmsAccountSel::TfrmSmsAccountSel(QWidget* parent) : TYbExceptionForm(parent) {
    setWindowTitle(QStringLiteral("选择帐号"));
    auto* layout = new QVBoxLayout(this);
    auto* title = Named(new QLabel(QStringLiteral("选择帐号"), this), u"lblTitle");
    lblNote =
        Named(new QLabel(QStringLiteral("您的手机号对应多个短信帐号，请选择其中一个："), this),
              u"lblNote");
    grdAccount = Named(new QTableWidget(this), u"grdAccount");
    btnOK = Named(new QPushButton(QStringLiteral("确定"), this), u"btnOK");
    btnCancel = Named(new QPushButton(QStringLiteral("取消"), this), u"btnCancel");
    btnOK->setDefault(true);
    layout->addWidget(title);
    layout->addWidget(lblNote);
    layout->addWidget(grdAccount);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ConnectGuarded(grdAccount, &QTableWidget::cellDoubleClicked, this,
                   &TfrmSmsAccountSel::grdAccountDblClick);
    FormCreate();
}

void TfrmSmsAccountSel::FormCreate() {
    // Row 0 holds the titles, as in the other string grids.
    grdAccount->horizontalHeader()->hide();
    grdAccount->verticalHeader()->hide();
    grdAccount->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdAccount->setSelectionMode(QAbstractItemView::SingleSelection);
    grdAccount->setColumnCount(colCount);
    grdAccount->setRowCount(2);
    grdAccount->verticalHeader()->setDefaultSectionSize(21);
    const int widths[] = {30, 30, 120};
    const QString titles[] = {QStringLiteral("行号"), QStringLiteral("选择"),
                              QStringLiteral("短信帐号")};
    for (int column = 0; column < colCount; ++column) {
        grdAccount->setColumnWidth(column, widths[column]);
        setCell(*grdAccount, 0, column, titles[column]);
    }
}

void TfrmSmsAccountSel::FillAccounts(TDataSet& dataSet) {
    accounts_.clear();
    dataSet.First();
    while (!dataSet.Eof()) {
        accounts_.push_back({dataSet.FieldByName(u"mAccount").AsString(),
                             dataSet.FieldByName(u"mPassword").AsString(),
                             dataSet.FieldByName(u"sAccount").AsString(),
                             dataSet.FieldByName(u"sPassword").AsString()});
        dataSet.Next();
    }
    if (accounts_.empty()) {
        grdAccount->setRowCount(2);
        setCell(*grdAccount, 1, colRowNo, QStringLiteral("1"));
        setCell(*grdAccount, 1, colChosen, QString());
        setCell(*grdAccount, 1, colAccount, QString());
        return;
    }
    grdAccount->setRowCount(static_cast<int>(accounts_.size()) + 1);
    for (int row = 1; row <= static_cast<int>(accounts_.size()); ++row) {
        setCell(*grdAccount, row, colRowNo, QString::number(row));
        setCell(*grdAccount, row, colChosen, row == 1 ? kTick : QString());
        setCell(*grdAccount, row, colAccount,
                accounts_[static_cast<std::size_t>(row - 1)].mAccount);
    }
    grdAccount->setCurrentCell(1, colAccount);
}

void TfrmSmsAccountSel::grdAccountDblClick() {
    const int current = grdAccount->currentRow();
    if (grdAccount->currentColumn() != colChosen || current < 1) return;
    for (int row = 1; row < grdAccount->rowCount(); ++row)
        setCell(*grdAccount, row, colChosen, row == current ? kTick : QString());
}

void TfrmSmsAccountSel::GetSelectedAccount(QString& mAccount, QString& mPassword,
                                           QString& sPassword, QString& sAccount) const {
    for (int row = 1; row < grdAccount->rowCount(); ++row) {
        if (cellText(*grdAccount, row, colChosen) != kTick) continue;
        const auto index = static_cast<std::size_t>(row - 1);
        if (index >= accounts_.size()) break;
        const TSmsLoginAccount& account = accounts_[index];
        mAccount = account.mAccount;
        mPassword = account.mPassword;
        sPassword = account.sPassword;
        sAccount = account.sAccount;
        return;
    }
    mAccount.clear();
    mPassword.clear();
    sPassword.clear();
    sAccount.clear();
}

}  // namespace yb
