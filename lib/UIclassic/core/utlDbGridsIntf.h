#pragma once

// The interfaces between the data controller and the data-aware grid: value readers and
// fields, the column and the incremental search as the controller sees them, the row filter,
// and the controller and paging view as the grid sees them. The controller (utlDbHelper) and
// the grid view (utlDbGridView) implement them; the grid control (lib/UIclassic/utlDbGrids)
// talks to its data only through them.

#include "platform/win/DateTime.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace yb {

class TObject;
class TtlDbField;
class IgaValueField;

// Values of one record for the columns of a view. An item is the controller field
// (TtlDbField) whose value is asked for. Readers are shared: a value field keeps its
// reader alive.
class IgaValueReader {
public:
    IgaValueReader() = default;
    IgaValueReader(const IgaValueReader&) = delete;
    IgaValueReader& operator=(const IgaValueReader&) = delete;
    virtual ~IgaValueReader() = default;

    virtual void GetDisplayText(TObject* item, QString& text) = 0;
    virtual void GetValue(TObject* item, QVariant& value) = 0;
    virtual std::shared_ptr<IgaValueField> GetValueField(class IgaColumn* column) = 0;
};

// A reader positioned on a record of the controller's store.
class IgaDisplayTextValueReader : public IgaValueReader {
public:
    virtual int GetRecordIndex() = 0;
    virtual void SetRecordIndex(int index) = 0;
};

// One value of the reader's record, converted on request.
class IgaValueField {
public:
    IgaValueField() = default;
    IgaValueField(const IgaValueField&) = delete;
    IgaValueField& operator=(const IgaValueField&) = delete;
    virtual ~IgaValueField() = default;

    virtual bool AsBoolean() = 0;
    virtual TDateTime AsDateTime() = 0;
    virtual double AsFloat() = 0;
    virtual QString AsString() = 0;
    virtual int AsInteger() = 0;
    virtual QVariant AsVariant() = 0;
    virtual QString DisplayText() = 0;
    virtual std::shared_ptr<IgaValueReader> Reader() = 0;
};

// A grid column as the data controller sees it: it formats the texts of its field and names
// the controller field it shows. The grid's columns implement the rest of the interface.
class IgaColumn {
public:
    IgaColumn() = default;
    IgaColumn(const IgaColumn&) = delete;
    IgaColumn& operator=(const IgaColumn&) = delete;
    virtual ~IgaColumn() = default;

    // The text to show for `text` (the text the dataset gave), with the record's other
    // values available through `reader`.
    virtual QString GetDisplayText(const QString& text, IgaValueReader& reader) = 0;
    virtual TtlDbField* GetDataControllerField() = 0;
    // A column showing a text looked up in another dataset.
    virtual bool IsLookup() { return false; }
};

// The incremental search of a controller: the next row whose text in a column starts with
// the typed text.
class IgaDataControllerSearch {
public:
    IgaDataControllerSearch() = default;
    IgaDataControllerSearch(const IgaDataControllerSearch&) = delete;
    IgaDataControllerSearch& operator=(const IgaDataControllerSearch&) = delete;
    virtual ~IgaDataControllerSearch() = default;

    // From the focused row to the end, then from the top; False when nothing matches.
    virtual bool Locate(int itemIndex, const QString& text) = 0;
    // The next match of the last text after (or before) the focused row, without wrapping.
    virtual bool LocateNext(bool forward) = 0;
};

// The row filter of a grid: conditions on its columns, applied at the end of an update.
class IgaGridFilter {
public:
    IgaGridFilter() = default;
    IgaGridFilter(const IgaGridFilter&) = delete;
    IgaGridFilter& operator=(const IgaGridFilter&) = delete;
    virtual ~IgaGridFilter() = default;

    virtual bool Active() = 0;
    virtual void SetActive(bool active) = 0;
    // A top-level condition on the column's field; `operatorKind` is a filter operator kind.
    virtual void AddCondition(IgaColumn& column, int operatorKind, const QVariant& value) = 0;
    virtual void BeginUpdate() = 0;
    virtual void Clear() = 0;
    virtual void EndUpdate() = 0;
};

class TtlExpressionCalculator;

// The data-aware grid's controller as windows see it.
class IgaDbGridController {
public:
    IgaDbGridController() = default;
    IgaDbGridController(const IgaDbGridController&) = delete;
    IgaDbGridController& operator=(const IgaDbGridController&) = delete;
    virtual ~IgaDbGridController() = default;

    // Order 0 none, 1 ascending, 2 descending.
    virtual void SortColumn(IgaColumn& column, int order) = 0;
    virtual void ClearSorting() = 0;
    virtual TtlExpressionCalculator* GetCalculator() = 0;
    virtual IgaGridFilter* GetFilter() = 0;
    virtual int GetRecordCount() = 0;
    virtual IgaDataControllerSearch* GetSearch() = 0;
    // A new reader positioned at a record index.
    virtual std::shared_ptr<IgaDisplayTextValueReader> GetValueReader(int recordIndex) = 0;
};

// The paging of the data-aware grid: the shown rows are a window on the controller's rows,
// starting at the top index.
class IgaDbGridView {
public:
    IgaDbGridView() = default;
    IgaDbGridView(const IgaDbGridView&) = delete;
    IgaDbGridView& operator=(const IgaDbGridView&) = delete;
    virtual ~IgaDbGridView() = default;

    virtual void First() = 0;
    virtual int CurrentRow() = 0;
    virtual int VisibleCount() = 0;
    virtual class TgaDbGridController& Controller() = 0;
    virtual QString DisplayText(TtlDbField& field) = 0;
    virtual int ShownRows() = 0;
    virtual int CurrentRecord() = 0;
    virtual int CurrentNumber() = 0;
    virtual QVariant Value(TtlDbField& field) = 0;
    virtual std::shared_ptr<IgaValueReader> ValueReader() = 0;
    virtual void Last() = 0;
    virtual void MoveBy(int distance) = 0;
    virtual void Next() = 0;
    virtual void Prior() = 0;
    virtual void SetCurrentRow(int row) = 0;
    virtual void SetVisibleCount(int count) = 0;
    virtual void GoToNumber(int number) = 0;
    virtual void SetValueReader(std::shared_ptr<IgaValueReader> reader) = 0;
    virtual void SortByColumn(IgaColumn& column, bool dropOthers) = 0;
    virtual void UpdateScrollBar() = 0;
};

}  // namespace yb
