#pragma once

// The goods picker, and the tree-picker design it shares with the employee picker: one level
// of an ERP tree in a read-only data grid, rows with children marked "..", Enter or a double
// click descends into such a row and chooses any other, the close button climbs back.

#include "client/shell/ybFormIntf.h"
#include "lib/UIclassic/utlSMSGrid.h"
#include "platform/data/DBClient.h"
#include "platform/ui/ModalHook.h"

#include <QString>

#include <memory>
#include <vector>

class QPushButton;

namespace Ui {
class TfrmSmsSelGoods;
}

namespace yb {

// One item of an ERP tree (goods, employees).
struct TTreeItemRec {
    QString Id;
    QString Code;
    QString Name;
    bool HasChildren = false;
    bool operator==(const TTreeItemRec&) const = default;
};
using TGoodsRec = TTreeItemRec;

// The levels a tree picker passed on its way down from the root.
class TTreeLevels {
public:
    // Starts at the root with an empty history.
    void Reset(const QString& root);
    const QString& Current() const { return current_; }
    bool HasHistory() const { return !history_.empty(); }
    // The level on screen goes to the history (the root while the history is empty) and id
    // is the level on screen.
    void Descend(const QString& id);
    // The last level of the history is the level on screen again; false with none.
    bool Back();
    // The close button: "返回" while the history holds a level, else "取消".
    QString CloseCaption() const;

private:
    QString root_;
    QString current_;
    std::vector<QString> history_;
};

// What differs between the tree pickers.
struct TTreePickerTraits {
    QString Caption;
    QString Procedure;  // " EXEC YB_GetGoods %s"
    QString CodeTitle;
    int CodeWidth = 0;
    QString NameTitle;
    int NameWidth = 0;
    QString ChooseOneText;  // multi-select mode with nothing marked
};

// A tree picker: its grid, data and buttons come from the window's form.
class TfrmSmsTreePicker : public TYbExceptionForm {
public:
    ~TfrmSmsTreePicker() override;

    TSMSDbGrid* Grid() const { return grid_; }
    TClientDataSet& Data() { return data_; }
    const TTreeLevels& Levels() const { return levels_; }
    QPushButton* btnOK = nullptr;
    QPushButton* btnClose = nullptr;
    QPushButton* btnSelectAll = nullptr;
    QPushButton* btnSelectNone = nullptr;

    // Loads the root level; SQL failures pass to the caller.
    void Open(const QString& parentId);
    // Marks rows through the grid's bookmarks and confirms without descending; off when the
    // picker opens.
    void SetMultiSelect(bool on);
    // The current row; false (item untouched) on an empty level.
    bool CurrentItem(TTreeItemRec& item);

    void btnOKClick();
    void btnCloseClick();
    void btnSelectAllClick();
    void btnSelectNoneClick();
    void grdDblClick();
    void grdKeyPress(QChar& key);

protected:
    explicit TfrmSmsTreePicker(QWidget* parent);
    // Sets up the window's controls; called by the window's constructor after its form.
    void SetUp(const TTreePickerTraits& traits, TSMSDbGrid* grid, QPushButton* ok,
               QPushButton* close, QPushButton* selectAll, QPushButton* selectNone);

private:
    void LoadLevel(const QString& id);
    void Choose();
    void MarkAll(bool on);
    bool CurrentHasChildren();

    TTreePickerTraits traits_;
    TSMSDbGrid* grid_ = nullptr;
    TClientDataSet data_;
    TDataSource source_{&data_};
    TTreeLevels levels_;
    bool multiSelect_ = false;
};

// Shows a tree picker of that class opened at parentId; true with the current item after OK
// (the item untouched when the level was empty).
template <class Picker>
bool SelectTreeItem(TTreeItemRec& item, const QString& parentId) {
    Picker form;
    form.Open(parentId);
    if (ExecModal(form) != QDialog::Accepted) return false;
    form.CurrentItem(item);
    return true;
}

class TfrmSmsSelGoods : public TfrmSmsTreePicker {
public:
    explicit TfrmSmsSelGoods(QWidget* parent = nullptr);
    ~TfrmSmsSelGoods() override;

    TSMSDbGrid* grdGoods;
    TClientDataSet& cdsGoods;

private:
    std::unique_ptr<Ui::TfrmSmsSelGoods> ui_;
};

// Opens at parentId ("" the root); true with the chosen goods item after OK (the item
// untouched when the level was empty).
bool SelectGoods(TGoodsRec& goods, const QString& parentId);

}  // namespace yb
