/*
 * The tree picker shows one level of a tree in a read-only grid. The level is loaded into the
 * picker's own data set by running the traits' procedure with that level's id. TTreeLevels keeps
 * the ids passed on the way down, so the close button can climb back one level at a time. Choosing
 * a row with children loads that row's level; choosing any other row accepts the dialog, and
 * SelectTreeItem then reads the row under the cursor. The goods and employee pickers differ only
 * in the traits their constructors hand to SetUp after setupUi.
 */
#include "client/messaging/send/uSmsSelGoods.h"

#include "client/service/uSmsCom.h"
#include "ui_uSmsSelGoods.h"

#include <QPushButton>

namespace yb {

namespace {

// The form's grid options; multi-selection is switched off when the picker opens.
constexpr TgaDBGridOptions kTreeGridOptions = dgTitles | dgIndicator | dgColumnResize | dgColLines |
                                              dgRowLines | dgTabs | dgTwoColor | dgConfirmDelete |
                                              dgCancelOnExit | dgRowSelect | dgMultiSelect;

}  // namespace

// ---- Levels ----

void TTreeLevels::Reset(const QString& root) {
    root_ = root;
    current_ = root;
    // Dropping the history makes the close button cancel again and Back return false.
    history_.clear();
}

void TTreeLevels::Descend(const QString& id) {
    // With an empty history the level on screen is the root, so the root is what gets pushed; for
    // example, Reset("") then Descend("7") leaves history [""] and current "7".
    if (history_.empty()) current_ = root_;
    history_.push_back(current_);
    current_ = id;
}

bool TTreeLevels::Back() {
    // At the root there is nothing left to climb; btnCloseClick then rejects the dialog.
    if (history_.empty()) return false;
    current_ = history_.back();
    history_.pop_back();
    return true;
}

QString TTreeLevels::CloseCaption() const {
    // The caption follows exactly the condition under which Back succeeds, so the close button's
    // text always tells whether it will climb or cancel.
    return history_.empty() ? QStringLiteral("取消") : QStringLiteral("返回");
}

// ---- The tree picker ----

TfrmSmsTreePicker::TfrmSmsTreePicker(QWidget* parent) : TYbExceptionForm(parent) {}

TfrmSmsTreePicker::~TfrmSmsTreePicker() {
    // The grid goes with the form's widgets after this; it must not see the source again.
    if (grid_) grid_->SetDataSource(nullptr);
}

void TfrmSmsTreePicker::SetUp(const TTreePickerTraits& traits, TSMSDbGrid* grid, QPushButton* ok,
                              QPushButton* close, QPushButton* selectAll, QPushButton* selectNone) {
    // The traits are kept because LoadLevel formats traits_.Procedure and btnOKClick shows
    // traits_.ChooseOneText.
    traits_ = traits;
    grid_ = grid;
    btnOK = ok;
    btnClose = close;
    btnSelectAll = selectAll;
    btnSelectNone = selectNone;
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowTitle(traits.Caption);

    // The dgMultiSelect flag in these options is cleared again when Open calls
    // SetMultiSelect(false).
    grid->SetOptions(kTreeGridOptions);
    grid->SetReadOnly(true);
    grid->SetDefaultRowHeight(21);
    // The lambda returns the new column so that the hidden HasChildren column can be captured by
    // the display hook below.
    const auto addColumn = [grid](const QString& field, const QString& title, int width) {
        TgaColumn& column = grid->Columns().Add();
        column.SetFieldName(field);
        column.Title().SetCaption(title);
        column.SetWidth(width);
        return &column;
    };
    addColumn(QStringLiteral("Code"), traits.CodeTitle, traits.CodeWidth);
    addColumn(QStringLiteral("Name"), traits.NameTitle, traits.NameWidth);
    TgaColumn* children =
        addColumn(QStringLiteral("HasChildren"), QStringLiteral("HasChildren"), 40);
    // The column stays bound to its field while hidden; the display hook reads that field to
    // append ".." to rows that have children.
    children->SetVisible(false);
    grid->OnGetDisplayLineText = [children](TgaCustomDBGrid&, QString& text) {
        if (children->GetValueField()->AsBoolean()) text += QStringLiteral("..");
    };
    // A double click and the Enter key (grdKeyPress) both end in Choose, so either one descends or
    // accepts.
    grid->OnDblClick = [this](TgaCustomGrid&) { RunGuarded([this] { grdDblClick(); }); };
    grid->OnKeyPress = [this](TgaCustomGrid&, QChar& key) {
        RunGuarded([this, &key] { grdKeyPress(key); });
    };
    // The grid is bound only after its columns exist; the destructor unbinds it before source_ is
    // destroyed.
    grid->SetDataSource(&source_);

    ConnectGuarded(ok, &QPushButton::clicked, this, &TfrmSmsTreePicker::btnOKClick);
    ConnectGuarded(close, &QPushButton::clicked, this, &TfrmSmsTreePicker::btnCloseClick);
    ConnectGuarded(selectAll, &QPushButton::clicked, this, &TfrmSmsTreePicker::btnSelectAllClick);
    ConnectGuarded(selectNone, &QPushButton::clicked, this, &TfrmSmsTreePicker::btnSelectNoneClick);
}

void TfrmSmsTreePicker::Open(const QString& parentId) {
    levels_.Reset(parentId);
    // SQL failures from the load leave Open; SelectTreeItem does not catch them.
    LoadLevel(parentId);
    // At this point the history is empty, so the button shows the cancel caption.
    btnClose->setText(levels_.CloseCaption());
    SetMultiSelect(false);
}

void TfrmSmsTreePicker::SetMultiSelect(bool on) {
    multiSelect_ = on;
    const TgaDBGridOptions options = grid_->Options();
    // Only the multi-select bit is toggled; every other grid option is kept as it was.
    grid_->SetOptions(on ? options | dgMultiSelect
                         : static_cast<TgaDBGridOptions>(options & ~dgMultiSelect));
    btnSelectAll->setVisible(on);
    btnSelectNone->setVisible(on);
}

void TfrmSmsTreePicker::LoadLevel(const QString& id) {
    // The data set is closed first so that TrlOpenSql fills it with the new level alone.
    data_.Close();
    // The procedure text carries one %s, which is filled with the level's id quoted as an SQL
    // string.
    TrlOpenSql(Format(traits_.Procedure, {SqlStr(id)}), data_);
}

bool TfrmSmsTreePicker::CurrentHasChildren() {
    // An inactive or empty level counts as having no children, so Choose accepts the dialog even
    // on an empty level.
    return data_.Active() && !data_.IsEmpty() && data_.FieldByName(u"HasChildren").AsBoolean();
}

bool TfrmSmsTreePicker::CurrentItem(TTreeItemRec& item) {
    // On an empty level the item keeps its old values, which is how SelectTreeItem returns true
    // with the record unchanged.
    if (!data_.Active() || data_.IsEmpty()) return false;
    item.Id = data_.FieldByName(u"Id").AsString();
    item.Name = data_.FieldByName(u"Name").AsString();
    item.Code = data_.FieldByName(u"Code").AsString();
    item.HasChildren = data_.FieldByName(u"HasChildren").AsBoolean();
    return true;
}

void TfrmSmsTreePicker::Choose() {
    // A leaf, or an empty level, accepts the dialog with the data cursor still on the chosen row;
    // SelectTreeItem reads that row after the modal loop returns.
    if (!CurrentHasChildren()) {
        accept();
        return;
    }
    // The id has to be read before LoadLevel closes the data set it comes from.
    const QString id = data_.FieldByName(u"Id").AsString();
    levels_.Descend(id);
    LoadLevel(id);
    btnClose->setText(levels_.CloseCaption());
}

void TfrmSmsTreePicker::btnOKClick() {
    // In single mode OK behaves like Enter on the current row; only multi-select mode checks the
    // grid's marked rows and accepts without descending.
    if (!multiSelect_) {
        Choose();
        return;
    }
    if (grid_->SelectedRows().Count() == 0) {
        ShowInfoBox(traits_.ChooseOneText);
        return;
    }
    accept();
}

void TfrmSmsTreePicker::btnCloseClick() {
    // At the root the dialog is rejected; otherwise the previous level is reloaded from the
    // database and shown from its start.
    if (!levels_.Back()) {
        reject();
        return;
    }
    LoadLevel(levels_.Current());
    btnClose->setText(levels_.CloseCaption());
}

void TfrmSmsTreePicker::MarkAll(bool on) {
    if (!data_.Active()) return;
    // Grid updates are suspended while the loop moves the cursor row by row; the walk leaves the
    // data set at its end.
    data_.DisableControls();
    data_.First();
    while (!data_.Eof()) {
        // The mark is set on the grid's selected-row list for whichever row the cursor is on at
        // each step.
        grid_->SelectedRows().SetCurrentRowSelected(on);
        data_.Next();
    }
    data_.EnableControls();
}

void TfrmSmsTreePicker::btnSelectAllClick() {
    MarkAll(true);
}

void TfrmSmsTreePicker::btnSelectNoneClick() {
    MarkAll(false);
}

void TfrmSmsTreePicker::grdDblClick() {
    Choose();
}

void TfrmSmsTreePicker::grdKeyPress(QChar& key) {
    // Only a carriage return chooses; every other key passes to the grid unchanged.
    if (key == u'\r') Choose();
}

// ---- The goods picker ----

TfrmSmsSelGoods::TfrmSmsSelGoods(QWidget* parent)
    : TfrmSmsTreePicker(parent), cdsGoods(Data()), ui_(std::make_unique<Ui::TfrmSmsSelGoods>()) {
    ui_->setupUi(this);
    grdGoods = ui_->grdGoods;
    // The same SetUp call as the employee picker, with the goods caption, procedure and column
    // widths.
    SetUp({QStringLiteral("选择商品"), QStringLiteral(" EXEC YB_GetGoods %s"),
           QStringLiteral("商品编号"), 90, QStringLiteral("商品名称"), 150,
           QStringLiteral("请选择一种商品")},
          grdGoods, ui_->btnOK, ui_->btnClose, ui_->btnSelectAll, ui_->btnSelectNone);
}

TfrmSmsSelGoods::~TfrmSmsSelGoods() = default;

bool SelectGoods(TGoodsRec& goods, const QString& parentId) {
    // Opens at parentId and, after OK, copies the current row into goods.
    return SelectTreeItem<TfrmSmsSelGoods>(goods, parentId);
}

}  // namespace yb
