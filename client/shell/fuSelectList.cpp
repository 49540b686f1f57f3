/*
 * Sets up the list-picking dialog from its designer form and wires its buttons. btnOkClick gathers
 * the selected top-level rows into selectedItems_ and accepts the dialog only when at least one
 * row was selected. A second OK handler accepts the dialog when nothing was chosen, while a double
 * click uses btnOkClick alone.
 */
#include "client/shell/fuSelectList.h"

#include "ui_fuSelectList.h"

#include "platform/ui/Screen.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>

namespace yb {

TfmSelectList::TfmSelectList(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfmSelectList>()) {
    ui_->setupUi(this);
    // Called right after setupUi, so the size it keeps is the one the designer form gives.
    KeepSizeOnceShown(*this);
    setObjectName(QStringLiteral("fmSelectList"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    lblTitle = ui_->lblTitle;
    lvMemberList = ui_->lvMemberList;
    btnOk = ui_->btnOk;
    btnCancel = ui_->btnCancel;
    // OK closes with OK in any case; a double click only when something is chosen.
    ConnectGuarded(btnOk, &QPushButton::clicked, this, &TfmSelectList::btnOkClick);
    // Accepts only if btnOkClick has not already done so. For example, OK with no row selected
    // leaves SelectedItems empty and still closes the dialog with Accepted.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        if (result() != QDialog::Accepted) accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // A double click uses only btnOkClick, so it leaves the dialog open when no row ends up
    // selected.
    ConnectGuarded(lvMemberList, &QTreeWidget::itemDoubleClicked, this, &TfmSelectList::btnOkClick);
}

TfmSelectList::~TfmSelectList() = default;

void TfmSelectList::SetTitle(const QString& text) {
    lblTitle->setText(text);
}

void TfmSelectList::SetMultiSelect(bool value) {
    // Multi-select uses extended selection, with Ctrl and Shift ranges, rather than toggling rows
    // on single clicks.
    lvMemberList->setSelectionMode(value ? QAbstractItemView::ExtendedSelection
                                         : QAbstractItemView::SingleSelection);
}

void TfmSelectList::showEvent(QShowEvent* event) {
    // Spontaneous show events come from the window system, such as a restore, so only a show
    // started from code re-centres the dialog.
    if (!event->spontaneous()) CentreOnScreen(*this);
    TYbExceptionForm::showEvent(event);
}

void TfmSelectList::btnOkClick() {
    // The list is cleared on each attempt, so rows picked in an earlier attempt do not carry over.
    selectedItems_.clear();
    bool any = false;
    // Only top-level rows are examined, and child rows are never returned.
    for (int i = 0; i < lvMemberList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lvMemberList->topLevelItem(i);
        if (!item->isSelected()) continue;
        selectedItems_.append({item->text(0), item->data(0, ItemDataRole)});
        any = true;
    }
    if (any) accept();
}

}  // namespace yb
