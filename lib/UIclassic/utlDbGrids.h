#pragma once

// The data-aware grid: the base grid bound to a data source. Its rows are the records of the
// grid's data controller, paged by the view (core/utlDbGridView.h); its columns name fields.

#include "lib/UIclassic/core/utlDbGridView.h"
#include "lib/UIclassic/utlDbEditer.h"
#include "lib/UIclassic/utlGrids.h"

#include <QFont>
#include <QImage>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace yb {

class TgaCustomDBGrid;
class TgaDBGridColumns;
class TfmGridCustomColumns;
class TfmGridFilter;
class TfmGridLocate;

// The grid's pictures: the indicator's (6 x 11) and the sort arrows of the titles (13 x 8).
enum class TgaGridPicture : std::uint8_t { Indicator, Sort };
enum TgaIndicatorPicture : std::uint8_t { giArrow, giEdit, giInsert, giMultiDot, giMultiArrow };
enum TgaSortPicture : std::uint8_t { gsUp, gsDown };
// One of the grid's pictures; its background is transparent.
const QImage& GridPicture(TgaGridPicture kind, int index);

// Paints a text into a cell: the cell is filled with the painter's brush and the text drawn in
// its pen colour from the top inset, tabs expanded, no mnemonic, clipped to the cell. The
// alignment is mirrored on a right-to-left painter.
void WriteText(QPainter& painter, const QRect& rect, int dx, bool wordWrap, bool rightToLeft,
               TAlignment alignment, const QString& text, int dy);

class TgaColumn;
// A footer cell's text: the column's footer text, else a total column's summary text.
QString FooterCellText(TgaColumn& column);

// Grid options, bit 0 first.
enum TgaDBGridOption : std::uint16_t {
    dgEditing = 1 << 0,
    dgAlwaysShowEditor = 1 << 1,
    dgTitles = 1 << 2,
    dgIndicator = 1 << 3,
    dgColumnResize = 1 << 4,
    dgColLines = 1 << 5,
    dgRowLines = 1 << 6,
    dgTabs = 1 << 7,
    dgRowSelect = 1 << 8,
    dgTwoColor = 1 << 9,
    dgAlwaysShowSelection = 1 << 10,
    dgConfirmDelete = 1 << 11,
    dgCancelOnExit = 1 << 12,
    dgMultiSelect = 1 << 13,
    dgFooter = 1 << 14,
    dgWordWrap = 1 << 15,
};
using TgaDBGridOptions = std::uint16_t;
// A set without or with one option, as window code writes it ("Options() - dgMultiSelect"):
// plain arithmetic would corrupt a set that lacks the option.
constexpr TgaDBGridOptions operator-(TgaDBGridOptions set, TgaDBGridOption option) {
    return static_cast<TgaDBGridOptions>(set & ~static_cast<unsigned>(option));
}
constexpr TgaDBGridOptions operator+(TgaDBGridOptions set, TgaDBGridOption option) {
    return static_cast<TgaDBGridOptions>(set | option);
}

enum TgaColumnOption : std::uint16_t {
    gcoShowSortIcon = 1 << 0,
    gcoSortable = 1 << 1,
    gcoFixed = 1 << 2,
    gcoReadOnly = 1 << 3,
    gcoExpanded = 1 << 4,
    gcoVisible = 1 << 5,
    gcoTotalColumn = 1 << 6,
    gcoAlwaysShowEditor = 1 << 7,
    gcoHideContent = 1 << 8,
};
using TgaColumnOptions = std::uint16_t;
constexpr TgaColumnOptions operator-(TgaColumnOptions set, TgaColumnOption option) {
    return static_cast<TgaColumnOptions>(set & ~static_cast<unsigned>(option));
}
constexpr TgaColumnOptions operator+(TgaColumnOptions set, TgaColumnOption option) {
    return static_cast<TgaColumnOptions>(set | option);
}

enum TgaColumnButtonStyle : std::uint8_t { gcbsNone, gcbsEllipsis, gcbsLookupList };

// Which column properties were set explicitly (bit numbers).
enum TgaColumnValue : std::uint8_t {
    cvColor = 0,
    cvWidth = 1,
    cvFont = 2,
    cvAlignment = 3,
    cvReadOnly = 4,
    cvTitleColor = 5,
    cvTitleCaption = 6,
    cvTitleAlignment = 7,
    cvTitleFont = 8,
    cvImeMode = 9,
    cvImeName = 10,
    cvVisible = 12,
    cvExpanded = 13,
};

// Holds its field by handle: a freed field reads as none.
class TgaField : public IgaField {
public:
    explicit TgaField(TField* field = nullptr) { SetField(field); }
    TField* Field() const { return field_.expired() ? nullptr : raw_; }
    void SetField(TField* field);
    QVariant Value() override;
    bool CanModify() override;
    QString FieldName() override;
    bool IsDateTime() override;
    bool IsNumeric() override;
    bool IsString() override;
    void SetValue(const QVariant& value) override;

private:
    std::weak_ptr<TField> field_;
    TField* raw_ = nullptr;
};

class TgaColumn;

class TgaColumnTitle {
public:
    explicit TgaColumnTitle(TgaColumn& column) : column_(&column) {}
    // The set caption, else the field's display label, else the column's field name.
    QString Caption() const;
    void SetCaption(const QString& caption);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment alignment);
    // The set colour, else the grid's fixed colour.
    QColor Color() const;
    void SetColor(const QColor& color);
    // The set font and its colour, else the grid's title font in the button text colour.
    QFont Font() const;
    QColor FontColor() const;
    void SetFont(const QFont& font, const QColor& color);
    void Assign(const TgaColumnTitle& other);
    void RestoreDefaults();

private:
    TgaColumn* column_;
    QString caption_;
    TAlignment alignment_ = taLeftJustify;
    QColor color_;
    QFont font_;
    QColor fontColor_;
};

class TgaColumn : public IgaColumn {
public:
    explicit TgaColumn(TgaDBGridColumns& collection);
    ~TgaColumn() override;
    TgaColumn(const TgaColumn&) = delete;
    TgaColumn& operator=(const TgaColumn&) = delete;

    // IgaColumn
    QString GetDisplayText(const QString& text, IgaValueReader& reader) override;
    TtlDbField* GetDataControllerField() override { return controllerField_; }
    // The lookup link is active and names its key fields.
    bool IsLookup() override;

    TgaCustomDBGrid* Grid() const;
    int Index() const;
    void SetIndex(int index);
    bool Persistent() const { return persistent_; }
    void SetPersistent(bool persistent) { persistent_ = persistent; }
    bool IsAssigned(TgaColumnValue value) const { return (assigned_ & (1U << value)) != 0; }

    const QString& FieldName() const { return fieldName_; }
    void SetFieldName(const QString& name);
    // The bound field; without one, the field of that name once the dataset has fields.
    TField* Field();
    void SetField(TField* field);
    // Lets the field go but keeps the name (a layout with persistent columns).
    void Unbind();
    IgaField& FieldAdapter() { return adapter_; }

    TAlignment Alignment();
    void SetAlignment(TAlignment alignment);
    // The set colour, else the grid's colour (data cells of an open dataset never show it).
    QColor Color() const;
    void SetColor(const QColor& color);
    // The set font and its colour, else the grid's font in the text colour.
    QFont Font() const;
    QColor FontColor() const;
    void SetFont(const QFont& font, const QColor& color);
    bool ReadOnly();
    void SetReadOnly(bool readOnly);
    int Width();
    void SetWidth(int width);
    bool Visible() const;
    void SetVisible(bool visible);
    // Visible and not expanded (no parent chain exists on flat fields).
    bool Showing() const { return Visible() && !Expanded(); }
    bool Expanded() const { return (options_ & gcoExpanded) != 0; }
    void SetExpanded(bool expanded);
    bool Fixed() const { return (options_ & gcoFixed) != 0; }
    void SetFixed(bool fixed);
    bool TotalColumn() const { return (options_ & gcoTotalColumn) != 0; }
    void SetTotalColumn(bool total);
    TgaColumnOptions ColumnOptions() const { return options_; }
    void SetColumnOptions(TgaColumnOptions options);
    TgaColumnButtonStyle ButtonStyle() const { return buttonStyle_; }
    void SetButtonStyle(TgaColumnButtonStyle style) { buttonStyle_ = style; }
    const QString& DisplayFormat() const { return displayFormat_; }
    void SetDisplayFormat(const QString& format);
    const QString& HideContentStr() const { return hideContentStr_; }
    void SetHideContentStr(const QString& text) { hideContentStr_ = text; }
    unsigned DropDownRows() const { return dropDownRows_; }
    void SetDropDownRows(unsigned rows) { dropDownRows_ = rows; }
    QStringList& PickList() { return pickList_; }
    void SetPickList(const QStringList& items) { pickList_ = items; }
    QMenu* PopupMenu() const { return popupMenu_; }
    void SetPopupMenu(QMenu* menu) { popupMenu_ = menu; }
    TgaColumnTitle& Title() { return title_; }
    // The column's own lookup: the value of its field is looked up by the key field names in
    // the source's dataset, and the result field's text is shown.
    void SetLookupSource(TDataSource* source, const QString& keyFieldNames,
                         const QString& resultFieldName);
    TDataSource* LookupSource() const { return lookupLink_ ? lookupLink_->DataSource() : nullptr; }
    const QString& LookupKeyFieldNames() const { return lookupKeyNames_; }
    const QString& LookupResultFieldName() const { return lookupResultName_; }
    TField* LookupResultField() const {
        return lookupResultField_.expired() ? nullptr : lookupResultField_.lock().get();
    }
    // Moves the lookup dataset to the record of Value; false for Null, a closed dataset or any
    // error.
    bool LocateLookup(const QVariant& value);
    const QString& FooterText() const { return footerText_; }
    void SetFooterText(const QString& text) { footerText_ = text; }

    bool AlwaysShowEditor() { return !ReadOnly() && (options_ & gcoAlwaysShowEditor) != 0; }
    bool CanEditContent() { return !ReadOnly() && (options_ & gcoHideContent) == 0; }
    int GetFieldSize();
    void Assign(const TgaColumn& source);
    void RestoreDefaults();
    // A value accessor of the field in the grid's current row.
    std::shared_ptr<IgaValueField> GetValueField();
    // The cell text of the current row as the view's reader reads it.
    QString DisplayText();

    std::function<void(TgaColumn&)> OnEditButtonClick;
    std::function<void(TgaColumn&)> OnPressReturnKeyEvent;

private:
    friend class TgaColumnTitle;
    void markAssigned(TgaColumnValue value) {
        assigned_ |= static_cast<std::uint16_t>(1U << value);
    }
    void changed(bool all);
    // The stored texts of the field are made again (they went through this column).
    void textsChanged();
    void lookupLayout();
    QString lookupText(const QVariant& value, const QString& ownText);

    TgaDBGridColumns* collection_;
    TAlignment alignment_ = taLeftJustify;
    QColor color_;
    QFont font_;
    QColor fontColor_;
    std::uint16_t assigned_ = 0;
    TgaColumnButtonStyle buttonStyle_ = gcbsNone;
    TgaColumnOptions options_ = gcoVisible;
    TtlDbField* controllerField_ = nullptr;
    QString displayFormat_;
    unsigned dropDownRows_ = 7;
    TgaField adapter_;
    QString fieldName_;
    QString footerText_;
    QString hideContentStr_ = QStringLiteral("***");
    QStringList pickList_;
    QPointer<QMenu> popupMenu_;
    bool persistent_ = true;
    TgaColumnTitle title_{*this};
    std::shared_ptr<IgaValueField> valueFieldCache_;
    int width_ = 0;
    std::unique_ptr<TgaLookupSourceLink> lookupLink_;
    QString lookupKeyNames_;
    QString lookupResultName_;
    std::weak_ptr<TField> lookupKeyField_;
    std::weak_ptr<TField> lookupResultField_;
    bool locating_ = false;
};

// The grid's columns; owns them. Customized when the first column is persistent.
class TgaDBGridColumns {
public:
    explicit TgaDBGridColumns(TgaCustomDBGrid* grid) : grid_(grid) {}
    ~TgaDBGridColumns();
    TgaDBGridColumns(const TgaDBGridColumns&) = delete;
    TgaDBGridColumns& operator=(const TgaDBGridColumns&) = delete;

    TgaCustomDBGrid* Grid() const { return grid_; }
    int Count() const { return static_cast<int>(items_.size()); }
    TgaColumn& Items(int index) const { return *items_.at(static_cast<std::size_t>(index)); }
    TgaColumn& operator[](int index) const { return Items(index); }
    TgaColumn& Add();
    void Insert(int index, std::unique_ptr<TgaColumn> column);
    void Delete(int index);
    void Clear();
    void Move(int from, int to);
    int IndexOf(const TgaColumn* column) const;
    bool Customized() const { return !items_.empty() && items_.front()->Persistent(); }
    // One persistent column per field of the grid's dataset.
    void RebuildColumns();
    void Assign(const TgaDBGridColumns& other);
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    // A column changed (nullptr: the whole collection).
    void Update(TgaColumn* column);
    // Filled by the grid's dialogs: they refill their lists on every change.
    std::function<void()> OnRefill;

private:
    TgaCustomDBGrid* grid_;
    std::vector<std::unique_ptr<TgaColumn>> items_;
    int updateCount_ = 0;
    bool pendingAll_ = false;
};

// The grid's link to its data source, with the field map of the columns.
class TgaGridDataLink : public TDataLink {
public:
    explicit TgaGridDataLink(TgaCustomDBGrid& grid) : grid_(&grid) {}
    void AddMapping(int fieldIndex);
    void ClearMapping() { map_.clear(); }
    int MapCount() const { return static_cast<int>(map_.size()); }
    int Mapping(int index) const { return map_.at(static_cast<std::size_t>(index)); }
    TField* GetMappedField(int index) const;
    void SetSparseMap(bool sparse) { sparseMap_ = sparse; }
    // Whether the dataset's fields are made for it (with persistent columns: every one found).
    bool DefaultFields() const;
    bool Modified() const { return modified_; }
    void Modified(bool on) { modified_ = on; }
    void Reset();

protected:
    void EditingChanged() override;
    void FocusControl(TField* field) override;
    void UpdateData() override;

private:
    TgaCustomDBGrid* grid_;
    std::vector<int> map_;
    bool sparseMap_ = false;
    bool modified_ = false;
    bool inUpdateData_ = false;
};

// The columns passed to RecordChangedEvent.
class TgaDbGridColumnList {
public:
    void Add(TgaColumn* column) { items_.push_back(column); }
    int Count() const { return static_cast<int>(items_.size()); }
    TgaColumn* Items(int index) const { return items_.at(static_cast<std::size_t>(index)); }

private:
    std::vector<TgaColumn*> items_;
};

// The grid's view for its in-place editor: the base grid's view and the current column.
class TgaDbGridEditorView : public TgaCustomGridView, public IgaCustomDbGridView {
public:
    explicit TgaDbGridEditorView(TgaCustomDBGrid& grid);
    void EditButtonClick() override;
    int DropDownRows() override;
    std::unique_ptr<IgaField> Field() override;
    QStringList PickList() override;
    bool ReadOnly() override;
    void ClearLookup(TgaInplaceEdit& editor) override;
    void SetUpEditor(TgaInplaceEdit& editor) override;
    void PrepareEditor(TgaInplaceEdit& editor) override;

private:
    TgaColumn* column();
};

class TgaCustomDBGrid : public TgaCustomGrid, public IgaDbGridHost {
public:
    // The starting options of a grid made in code.
    static constexpr TgaDBGridOptions DefaultOptions =
        dgEditing | dgTitles | dgIndicator | dgColumnResize | dgColLines | dgRowLines | dgTabs |
        dgTwoColor | dgConfirmDelete | dgCancelOnExit;
    static constexpr int IndicatorWidth = 40;
    // Most field-map entries.
    static constexpr int MaxMapSize = 0x0FFFFFFF;

    explicit TgaCustomDBGrid(QWidget* parent = nullptr);
    ~TgaCustomDBGrid() override;

    TgaDBGridOptions Options() const { return options_; }
    void SetOptions(TgaDBGridOptions options);
    TDataSource* DataSource() const { return dataLink_.DataSource(); }
    void SetDataSource(TDataSource* source);
    TgaDBGridColumns& Columns() { return columns_; }
    void SetColumns(const TgaDBGridColumns& columns) { columns_.Assign(columns); }
    TgaGridDataLink& DataLink() { return dataLink_; }
    TgaBookmarkList& SelectedRows() { return *selectedRows_; }
    IgaDbGridController& GetDataController() { return view_->Controller(); }
    TgaCustomDbGridView& DbView() { return *view_; }
    bool ReadOnly() override { return readOnly_; }
    void SetReadOnly(bool readOnly);
    QFont TitleFont() const { return titleFont_; }
    void SetTitleFont(const QFont& font);
    bool ParentFont() const { return parentFont_; }
    void SetParentFont(bool parentFont);

    // OnKeyDown, then the data grid's keys: the grid's own and those its editor hands on.
    void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
    // OnKeyPress, then the data grid's Enter: the grid's own characters and its editor's.
    void KeyPress(QChar& key) override;
    int SelectedIndex() const { return Col() - indicatorOffset_; }
    void SetSelectedIndex(int index) { MoveCol(index + indicatorOffset_, 0); }
    TField* SelectedField();
    int IndicatorOffset() const { return indicatorOffset_; }
    int TitleRowCount() const { return titleRows_; }

    // While the grid is loaded (its settings made one by one) its cells show only its colour.
    void BeginLoading() { ++loading_; }
    void EndLoading();
    bool Loading() const { return loading_ > 0; }
    // The system locale's language (a seam: tests answer another).
    static std::function<QLocale::Language()> SystemLanguage;
    // Esc was pressed on a Korean system: the record change it causes reloads the editor.
    bool EscMark() const { return escMark_; }

    void BeginLayout();
    void EndLayout();
    void BeginUpdate() override { ++updateLock_; }
    // Releasing the last lock counts the rows that a change of the viewport's height under the
    // lock left uncounted.
    void EndUpdate() override;
    int LayoutCount() const { return layoutCount_; }
    void MoveCol(int column, int direction);
    // Lays out from the event queue (one queued call at a time); a held lock queues it again.
    void DeferLayout();
    bool LayoutQueued() const { return layoutQueued_; }
    // Whether the column belongs to a link whose dataset is open.
    bool LinkIsActive() const;

    // Overridable operations, in their order.
    virtual void DefineFieldMap();
    virtual bool HighlightCell(int dataCol, int dataRow, TgaGridDrawState state,
                               const QString& text);
    virtual void LayoutChanged();
    void LinkActive(bool value) override;
    virtual bool ColumnEditable();
    virtual void Scroll(int distance);
    virtual void SetColumnAttributes();
    virtual std::unique_ptr<TgaColumn> NewColumn(TgaDBGridColumns& collection);

    // Base grid operations.
    bool IsEditorAlwaysShown(int column) override;
    bool CanShowEditor() override;
    bool CanEditorAcceptKey(QChar key) override;
    bool CanEditorModify() override;
    int GetEditorMaxLength() override;
    QString GetEditorMask(int column, int row) override;
    TgaEditStyle GetEditorStyle(int column, int row) override;
    QString GetEditorText(int column, int row) override;
    void SetEditorText(int column, int row, const QString& text) override;
    void ColumnMoved(int from, int to) override;
    void ColumnWidthsChanged() override;
    std::unique_ptr<TgaInplaceEdit> CreateInplaceEditor() override;
    TgaGridViewClass GetViewClass() override;
    void PaintCell(int column, int row, const QRect& rect, TgaGridDrawState state) override;

    // The vertical bar moves through the rows of the grid's order.
    void ScrollBy(Qt::Orientation axis, TgaScrollCode code, int position) override;

    // Writes the editor's text into the current field (the data link's update).
    void UpdateData();
    // Focus leaves the grid.
    void LeaveGrid();

    // Hooks and events.
    virtual void ColEnter();
    virtual void ColExit();
    std::function<void(TgaCustomDBGrid&)> OnColEnter;
    std::function<void(TgaCustomDBGrid&)> OnColExit;
    std::function<void(TgaCustomDBGrid&, TgaColumn&, QString&)> OnGetDisplayText;
    std::function<void(TgaCustomDBGrid&, TgaDbGridColumnList&)> RecordChangedEvent;
    std::function<void(TgaCustomDBGrid&, const QRect&, int, TgaColumn&, TgaGridDrawState)>
        OnDrawColumnCell;
    std::function<void(TgaCustomDBGrid&, QString&)> OnGetDisplayLineText;
    // A left release over a data cell (the current column) or a title (the clicked column).
    std::function<void(TgaColumn&)> OnCellClick;
    std::function<void(TgaColumn&)> OnTitleClick;
    // A column was dragged elsewhere, after the collection was reordered (data columns).
    std::function<void(TgaCustomDBGrid&, int from, int to)> OnColumnMoved;
    std::function<void(TgaCustomDBGrid&, TgaColumn&, QString&)> OnGetDisplayTitleText;

    // Paints the column's text of the row being drawn with the canvas's brush and pen.
    void DefaultDrawColumnCell(const QRect& rect, int dataCol, TgaColumn& column,
                               TgaGridDrawState state);
    // The grid row whose indicator shows the active record (-1 before the first paint).
    int IndicatorRow() const { return indicatorRow_; }

    // The grid's dialogs, owned by it; their column lists follow the columns. They are made on
    // first use: most grids never need them, and each is a hidden top-level window.
    TfmGridFilter& FilterDialog() { return *dialogs().Filter; }
    TfmGridLocate& LocateDialog() { return *dialogs().Locate; }
    TfmGridCustomColumns& CustomColumnsDialog() { return *dialogs().CustomColumns; }

    // IgaDbGridHost
    bool Editing() override { return (options_ & dgEditing) != 0; }
    // Collapses a range selection of cells onto the current cell.
    void ClearSelection() override;
    void PostEditor() override;
    void RowsChanged() override;
    void InvalidateGrid() override { TgaCustomGrid::InvalidateGrid(); }
    void InvalidateCurrentRow() override { InvalidateRow(Row()); }
    void LayoutChanged(bool ignoreWidths) override;
    void RecordChanged(TField* field) override;
    TDataSource* LinkDataSource() override { return dataLink_.DataSource(); }
    void SetLinkDataSource(TDataSource* source) override { dataLink_.SetDataSource(source); }
    bool HasScrollBar() override;
    TgaScrollBarValues ScrollBar() override;
    void SetScrollBar(const TgaScrollBarValues& values) override;

protected:
    // The text and picture painters every cell goes through.
    virtual void PaintText(QPainter& painter, const QRect& rect, int dx, bool wordWrap,
                           bool rightToLeft, TAlignment alignment, const QString& text, int dy);
    virtual void PaintPicture(QPainter& painter, TgaGridPicture kind, int index,
                              const QPoint& topLeft);
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void ScrollByTimer(TgaScrollDirections directions) override;
    void ScrollPositionChanged() override;
    // Leaving the grid or its editor for a control outside them.
    void DoExit() override;
    void changeEvent(QEvent* event) override;

private:
    friend class TgaColumn;
    friend class TgaDBGridColumns;
    friend class TgaGridDataLink;
    friend class TgaDbGridEditorView;
    void internalLayout();
    void updateRowCount();
    // The rows are counted again when the viewport's height is not the one last counted for,
    // or once the update lock is released.
    void viewportHeightChanged();
    void updateActive();
    void updateShown();
    TgaColumn* currentColumn();
    void columnChanged(TgaColumn* column);
    void postEditorText();
    // Runs code with the view's current row on a data row; false when no record is there.
    bool onViewRow(int dataRow, const std::function<void()>& code);
    void paintIndicatorCell(int row, int dataRow, const QRect& rect, int inset);
    // The indicator column's width: IndicatorWidth, or wider to centre the largest row number
    // clear of the indicator picture.
    int indicatorColumnWidth() const;
    void paintTitleCell(int dataCol, const QRect& rect, int inset);
    void paintDataCell(int dataCol, int dataRow, const QRect& rect, TgaGridDrawState state);
    void paintFooterCell(int dataCol, const QRect& rect, int inset);
    bool wordWrap() const { return (options_ & dgWordWrap) != 0; }
    bool rightToLeftReading(TgaColumn& column);
    // Keys, mouse and wheel.
    void dbKeyDown(int key, Qt::KeyboardModifiers shift);
    void dbKeyPress(QChar& key);
    void dbMouseDown(QMouseEvent* event);
    void clearRowSelection();
    // Enter, with no editing, that the dialog's default button takes instead of the grid.
    bool enterGoesToDialog(QChar key) const;
    void tabMove(bool forward);
    void datasetNext();
    void datasetPrior();
    bool unchangedInsert();
    void deleteRecords();

    TgaDBGridOptions options_ = 0;
    TgaGridDataLink dataLink_{*this};
    TgaDBGridColumns columns_{this};
    std::unique_ptr<TgaCustomDbGridView> view_;
    std::unique_ptr<TgaBookmarkList> selectedRows_;
    std::vector<TgaColumn*> shown_;
    QFont titleFont_;
    bool parentFont_ = true;
    bool readOnly_ = false;
    int indicatorOffset_ = 0;
    int titleRows_ = 0;
    int layoutLock_ = 0;
    int updateLock_ = 0;
    int layoutCount_ = 0;
    int indicatorRow_ = -1;
    // The view's top index when the rows were last counted.
    int shownTop_ = 0;
    // The viewport's height when the rows were last counted, and whether a recount waits for
    // the update lock.
    int countedHeight_ = -1;
    bool recountPending_ = false;
    int wheelDelta_ = 0;
    int loading_ = 0;
    bool escMark_ = false;
    QString editText_;
    bool destroying_ = false;
    bool layoutSet_ = false;
    bool layoutQueued_ = false;
    struct TDialogs {
        std::unique_ptr<TfmGridFilter> Filter;
        std::unique_ptr<TfmGridLocate> Locate;
        std::unique_ptr<TfmGridCustomColumns> CustomColumns;
    };
    TDialogs& dialogs();
    void refillDialogs();
    std::unique_ptr<TDialogs> dialogs_;
};

}  // namespace yb
