#pragma once

// The data-aware grid's rows without any widget: its controller, the view that pages the
// controller's rows for the grid, the value readers and the selected rows. The grid control
// is reached only through IgaDbGridHost, so all of this runs on a dataset alone.
// The data-aware grid (lib/UIclassic/utlDbGrids) owns one view and calls it for every row it
// shows, moves to or selects.

#include "lib/UIclassic/core/utlDbGridsIntf.h"
#include "lib/UIclassic/core/utlDbHelper.h"
#include "lib/UIclassic/core/utlGridGeometry.h"

#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace yb {

class TgaCustomDbGridView;

// The vertical scroll bar as the view sets it; all zero hides it.
struct TgaScrollBarValues {
    int Minimum = 0;
    int Maximum = 0;
    int PageStep = 0;
    int Value = 0;
    friend bool operator==(const TgaScrollBarValues&, const TgaScrollBarValues&) = default;
};

// What the view and the selected rows ask of their grid.
class IgaDbGridHost {
public:
    IgaDbGridHost() = default;
    IgaDbGridHost(const IgaDbGridHost&) = delete;
    IgaDbGridHost& operator=(const IgaDbGridHost&) = delete;
    virtual ~IgaDbGridHost() = default;

    virtual bool ReadOnly() = 0;
    // Whether the grid edits in place (dgEditing).
    virtual bool Editing() = 0;
    // Empties the grid's selected rows.
    virtual void ClearSelection() = 0;
    // The data link posts the editor's pending text into its field.
    virtual void PostEditor() = 0;
    virtual void RowsChanged() = 0;
    virtual void InvalidateGrid() = 0;
    virtual void InvalidateCurrentRow() = 0;
    virtual void LinkActive(bool active) = 0;
    // `ignoreWidths`: default columns keep their widths through this layout.
    virtual void LayoutChanged(bool ignoreWidths) = 0;
    virtual void RecordChanged(TField* field) = 0;
    virtual TDataSource* LinkDataSource() = 0;
    virtual void SetLinkDataSource(TDataSource* source) = 0;
    // The bar exists (the data link is active and the window made).
    virtual bool HasScrollBar() = 0;
    virtual TgaScrollBarValues ScrollBar() = 0;
    virtual void SetScrollBar(const TgaScrollBarValues& values) = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
};

// The grid filter over the controller's own criteria.
class TgaGridFilter : public IgaGridFilter {
public:
    explicit TgaGridFilter(TtlCustomDbDataController& controller) : controller_(&controller) {}
    bool Active() override { return criteria().Active(); }
    void SetActive(bool active) override { criteria().SetActive(active); }
    void AddCondition(IgaColumn& column, int operatorKind, const QVariant& value) override;
    void BeginUpdate() override { criteria().BeginUpdate(); }
    void Clear() override { criteria().Clear(); }
    void EndUpdate() override { criteria().EndUpdate(); }

private:
    TtlDataFilterCriteria& criteria();
    TtlCustomDbDataController* controller_;
};

// The grid's data controller: per-field answers come from the field's column.
class TgaDbGridController : public TtlCustomDbDataController, public IgaDbGridController {
public:
    explicit TgaDbGridController(TgaCustomDbGridView& view) : view_(&view), filter_(*this) {}

    TgaCustomDbGridView& View() const { return *view_; }

    void SortColumn(IgaColumn& column, int order) override;
    void ClearSorting() override { TtlCustomDbDataController::ClearSorting(); }
    TtlExpressionCalculator* GetCalculator() override { return ExpressionCalculator(); }
    IgaGridFilter* GetFilter() override { return &filter_; }
    int GetRecordCount() override { return RecordCount(); }
    IgaDataControllerSearch* GetSearch() override { return SearchIntf(); }
    std::shared_ptr<IgaDisplayTextValueReader> GetValueReader(int recordIndex) override;

    bool ViewSortsByDisplayText(int itemIndex, bool displayTextSortOption) override;
    bool KeepDisplayTextsOverride(TtlDbField& field) override;

private:
    TgaCustomDbGridView* view_;
    TgaGridFilter filter_;
};

// Reads the values of the view's current row.
class TgaGridViewValueReader : public IgaValueReader,
                               public std::enable_shared_from_this<TgaGridViewValueReader> {
public:
    explicit TgaGridViewValueReader(TgaCustomDbGridView& view) : view_(&view) {}
    void GetDisplayText(TObject* item, QString& text) override;
    void GetValue(TObject* item, QVariant& value) override;
    std::shared_ptr<IgaValueField> GetValueField(IgaColumn* column) override;

private:
    TgaCustomDbGridView* view_;
};

// Reads the values of a controller record at its own position (a row index).
class TgaDataControllerValueReader
    : public IgaDisplayTextValueReader,
      public std::enable_shared_from_this<TgaDataControllerValueReader> {
public:
    TgaDataControllerValueReader(TgaDbGridController& controller, int position)
        : controller_(&controller), position_(position) {}
    void GetDisplayText(TObject* item, QString& text) override;
    void GetValue(TObject* item, QVariant& value) override;
    std::shared_ptr<IgaValueField> GetValueField(IgaColumn* column) override;
    int GetRecordIndex() override { return position_; }
    void SetRecordIndex(int index) override { position_ = index; }

    // The record cursor.
    bool AtBegin() { return count() == 0 || position_ == 0; }
    bool AtEnd() { return count() == 0 || position_ >= count(); }
    void GoFirst() { position_ = 0; }
    int Position() const { return position_; }
    void GoLast() { position_ = count() - 1; }
    void GoNext() { ++position_; }

private:
    int count() { return controller_->RowCount(); }
    int recordAtPosition();
    TgaDbGridController* controller_;
    int position_;
};

// A value of a column read through a controller reader; its text is the value as a string
// for numbers, else the display text.
class TgaDataControllerValueField : public TgaValueField {
public:
    TgaDataControllerValueField(std::shared_ptr<IgaValueReader> reader, IgaColumn& column)
        : TgaValueField(std::move(reader), column.GetDataControllerField()), column_(&column) {}
    QString Text();
    IgaColumn& Column() const { return *column_; }

private:
    IgaColumn* column_;
};

// Pages the controller's rows for the grid.
class TgaCustomDbGridView : public IgaDbGridView {
public:
    explicit TgaCustomDbGridView(IgaDbGridHost& host);
    ~TgaCustomDbGridView() override;

    void First() override;
    int CurrentRow() override { return currentRow_; }
    int VisibleCount() override { return visibleCount_; }
    TgaDbGridController& Controller() override { return *controller_; }
    QString DisplayText(TtlDbField& field) override;
    int ShownRows() override;
    int CurrentRecord() override;
    int CurrentNumber() override { return topIndex_ + currentRow_ + 1; }
    QVariant Value(TtlDbField& field) override;
    std::shared_ptr<IgaValueReader> ValueReader() override { return valueReader_; }
    void Last() override;
    void MoveBy(int distance) override;
    void Next() override;
    void Prior() override;
    void SetCurrentRow(int row) override;
    void SetVisibleCount(int count) override;
    void GoToNumber(int number) override;
    void SetValueReader(std::shared_ptr<IgaValueReader> reader) override;
    void SortByColumn(IgaColumn& column, bool dropOthers) override;
    void UpdateScrollBar() override;

    int TopIndex() const { return topIndex_; }
    IgaDbGridHost& Host() const { return *host_; }
    // Whether a default column is to keep its width (a layout change from the controller).
    bool IgnoringWidths() const { return ignoreWidths_; }

private:
    bool hasFocusedRecord() { return controller_->FocusedRowIndex() >= 0; }
    int rowCount() { return controller_->RowCount(); }
    void focusRow(int row);
    // Posts the pending edit; true when that moved the focus (the move is then dropped).
    bool finishEdit();
    void updateTopIndex();
    void focusedRecordChanged();
    void dataChanged(TtlDataControllerChanges changes);
    void datasetChanged(TtlDatasetChange& change);

    IgaDbGridHost* host_;
    std::unique_ptr<TgaDbGridController> controller_;
    std::shared_ptr<IgaValueReader> valueReader_;
    int topIndex_ = 0;
    int currentRow_ = 0;
    int visibleCount_ = 0;
    bool ignoreWidths_ = false;
};

// The controller's record identities of the selected rows, index i beside bookmark i.
// Painting asks about every visible row: Contains looks the record up in a count per record
// identity instead of walking the list.
class TgaDataSelection {
public:
    int Count() const { return static_cast<int>(records_.size()); }
    int Items(int index) const { return records_.at(static_cast<std::size_t>(index)); }
    bool Contains(int record) const;
    void Insert(int index, int record);
    void Delete(int index);
    void Clear();

private:
    void count(int record, int by);

    std::vector<int> records_;
    // How often each record identity >= 0 is in records_; internal (negative) identities
    // are rare and looked up in records_ itself.
    std::vector<std::uint32_t> counts_;
    int negatives_ = 0;
};

// The grid's selected rows: dataset bookmarks in the dataset's bookmark order, and the
// controller's record identities beside them for painting and for asking about the row.
class TgaBookmarkList {
public:
    TgaBookmarkList(IgaDbGridHost& host, TgaCustomDbGridView& view) : host_(&host), view_(&view) {}

    int Count() const { return static_cast<int>(list_.size()); }
    const TBookmark& Items(int index) const { return list_.at(static_cast<std::size_t>(index)); }
    bool CurrentRowSelected();
    void SetCurrentRowSelected(bool value);
    void Clear();
    void DeleteAll();
    void Activate(bool value);
    bool Active() const { return active_; }
    // Binary search; `index` is the bookmark's place, or where it would go.
    bool Find(const TBookmark& bookmark, int& index);
    int Compare(const TBookmark& a, const TBookmark& b);
    const TgaDataSelection& Selection() const { return selection_; }
    // Whether a controller record is selected (for painting a row).
    bool RecordSelected(int record) const { return selection_.Contains(record); }

private:
    TDataSet& dataSet();
    TBookmark currentBookmark();
    int currentRecord();
    void changed() { cacheIndex_ = -1; }

    IgaDbGridHost* host_;
    TgaCustomDbGridView* view_;
    std::vector<TBookmark> list_;
    TgaDataSelection selection_;
    TBookmark cache_;
    int cacheIndex_ = -1;
    bool cacheFound_ = false;
    bool active_ = false;
};

}  // namespace yb
