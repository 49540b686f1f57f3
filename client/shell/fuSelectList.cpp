#include "client/shell/fuSelectList.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace yb {

TfmSelectList::TfmSelectList(QWidget* parent) : TYbExceptionForm(parent) {
    setObjectName(QStringLiteral("fmSelectList"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    lblTitle = Named(new QLabel(this), u"lblTitle");
    layout->addWidget(lblTitle);
    lvMemberList = Named(new QTreeWidget(this), u"lvMemberList");
    lvMemberList->setRootIsDecorated(false);
    lvMemberList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvMemberList->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvMemberList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(lvMemberList, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk = Named(new QPushButton(QStringLiteral("确定"), this), u"btnOk");
    btnCancel = Named(new QPushButton(QStringLiteral("取消"), this), u"btnCancel");
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    // OK closes with OK in any case; a double click only when something is chosen.
    ConnectGuarded(btnOk, &QPushButton::clicked, this, &TfmSelectList::btnOkClick);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (result() != QDialog::Accepted) accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    ConnectGuarded(lvMemberList, &QTreeWidget::itemDoubleClicked, this, &TfmSelectList::btnOkClick);
}

TfmSelectList::~TfmSelectList() = default;

void TfmSelectList::SetTitle(const QString& text) {
    lblTitle->setText(text);
}

void TfmSelectList::SetMultiSelect(bool value) {
    lvMemberList->setSelectionMode(value ? QAbstractItemView::ExtendedSelection
                                         : QAbstractItemView::SingleSelection);
}

void TfmSelectList::btnOkClick() {
    selectedItems_.clear();
    bool any = false;
    for (int i = 0; i < lvMemberList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lvMemberList->topLevelItem(i);
        if (!item->isSelected()) continue;
        selectedItems_.append({item->text(0), item->data(0, ItemDataRole)});
        any = true;
    }
    if (any) accept();
}

}  // namespace yb
