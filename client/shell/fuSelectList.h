#pragma once

#include "client/shell/ybFormIntf.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace Ui {
class TfmSelectList;
}

namespace yb {

// One chosen entry: its caption and the data the caller gave it.
struct TSelectedItem {
    QString Caption;
    QVariant Data;
};

// A modal dialog in which the user picks entries from a list that the caller fills:
//   TfmSelectList dlg;
//   dlg.setWindowTitle(u"提醒接收人列表"_s);
//   dlg.SetTitle(u"请选择提醒接收人（可多选）："_s);
//   dlg.lvMemberList->setHeaderLabels({u"联系人"_s, u"手机号"_s});
//   auto* item = new QTreeWidgetItem(dlg.lvMemberList, {name, mobile});
//   item->setData(0, TfmSelectList::ItemDataRole, mobile);
//   if (ExecModal(dlg) == QDialog::Accepted) use(dlg.SelectedItems());
class TfmSelectList : public TYbExceptionForm {
public:
    // The role of column 0 that holds an entry's data.
    static constexpr int ItemDataRole = Qt::UserRole;

    explicit TfmSelectList(QWidget* parent = nullptr);
    ~TfmSelectList() override;

    void SetTitle(const QString& text);
    void SetMultiSelect(bool value);
    // The chosen entries in list order; valid after the dialog closed with OK.
    const QList<TSelectedItem>& SelectedItems() const { return selectedItems_; }

    QLabel* lblTitle;
    QTreeWidget* lvMemberList;
    QPushButton* btnOk;
    QPushButton* btnCancel;

protected:
    void btnOkClick();
    // Opens in the middle of the screen, not over the window that asked for it.
    void showEvent(QShowEvent* event) override;

private:
    QList<TSelectedItem> selectedItems_;
    std::unique_ptr<Ui::TfmSelectList> ui_;
};

}  // namespace yb
