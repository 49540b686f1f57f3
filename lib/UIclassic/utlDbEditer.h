#pragma once

// The data-aware in-place editor and its links. The link reports its dataset's events through
// two hooks, so a column or an editor can follow a second dataset without deriving a link.

#include "lib/UIclassic/utlEditer.h"
#include "platform/data/DB.h"
#include "platform/data/FieldTypes.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace yb {

// Signs and the decimal point in a numeric field's text, with the caret at `caret`: a sign only
// into an empty text or first when there is none yet; no decimal point in an integer field and
// one at most in other numeric fields. Other fields and characters pass (the field's own
// character test runs beside this).
bool NumericKeyAccepted(TFieldType type, const QString& text, int caret, QChar key);

// A dataset field as the view and the editor see it.
class IgaField {
public:
    IgaField() = default;
    IgaField(const IgaField&) = delete;
    IgaField& operator=(const IgaField&) = delete;
    virtual ~IgaField() = default;
    virtual QVariant Value() = 0;
    virtual bool CanModify() = 0;
    virtual QString FieldName() = 0;
    virtual bool IsDateTime() = 0;
    virtual bool IsNumeric() = 0;
    virtual bool IsString() = 0;
    virtual void SetValue(const QVariant& value) = 0;
};

// What the in-place editor asks of the grid's current column, beside the base grid's view.
class IgaCustomDbGridView {
public:
    IgaCustomDbGridView() = default;
    IgaCustomDbGridView(const IgaCustomDbGridView&) = delete;
    IgaCustomDbGridView& operator=(const IgaCustomDbGridView&) = delete;
    virtual ~IgaCustomDbGridView() = default;

    virtual void EditButtonClick() = 0;
    virtual int DropDownRows() = 0;
    // A new adapter over the column's field; none without a field.
    virtual std::unique_ptr<IgaField> Field() = 0;
    virtual QStringList PickList() = 0;
    virtual bool ReadOnly() = 0;
    virtual void ClearLookup(TgaInplaceEdit& editor) = 0;
    virtual void SetUpEditor(TgaInplaceEdit& editor) = 0;
    virtual void PrepareEditor(TgaInplaceEdit& editor) = 0;
};

class TgaLookupSourceLink : public TDataLink {
public:
    std::function<void(TgaLookupSourceLink&)> OnDataChange;
    std::function<void(TgaLookupSourceLink&)> OnLayoutChange;

protected:
    void ActiveChanged() override;
    void DataSetChanged() override { dataChange(); }
    void LayoutChanged() override { layoutChange(); }
    void RecordChanged(TField* field) override;

private:
    void dataChange() {
        if (OnDataChange) OnDataChange(*this);
    }
    void layoutChange() {
        if (OnLayoutChange) OnLayoutChange(*this);
    }
};

// The view of an editor without a grid: neutral answers and an empty pick list.
class TgaEmptyDbGridView : public TgaEmptyGridView, public IgaCustomDbGridView {
public:
    void EditButtonClick() override {}
    int DropDownRows() override { return 0; }
    std::unique_ptr<IgaField> Field() override { return nullptr; }
    QStringList PickList() override { return pickList_; }
    bool ReadOnly() override { return false; }
    void ClearLookup(TgaInplaceEdit& /*editor*/) override {}
    void SetUpEditor(TgaInplaceEdit& /*editor*/) override {}
    void PrepareEditor(TgaInplaceEdit& /*editor*/) override {}

private:
    QStringList pickList_;
};

// The data grid's cell editor: the pick-list editor whose list shows either the current
// column's pick list or the list field of a lookup dataset, and whose accepted choice goes into
// the field at once (the key value for a lookup list). Without a grid it edits the field of its
// own data source (stand-alone).
class TgaDBGridInplaceEdit : public TgaInplaceEditList {
public:
    explicit TgaDBGridInplaceEdit(QWidget* parent = nullptr);
    ~TgaDBGridInplaceEdit() override;

    // In a grid: the current column is not read-only and its field can be modified. Alone: the
    // data link is not read-only and the data field can be modified.
    bool CanModify();
    void DropDown() override;
    void CloseUp(bool accept) override;
    void UpdateContents() override;
    // Moves the list dataset to the record of Value; false for Null, a closed dataset or any
    // error.
    virtual bool LocateInList(const QVariant& value);

    // The lookup list: the records of the source, showing the list field, choosing the key.
    void SetLookupList(TDataSource* source, const QString& keyFieldNames,
                       const QString& listFieldName);
    void ClearLookupList() { SetLookupList(nullptr, QString(), QString()); }
    TDataSource* ListSource() const { return listLink_ ? listLink_->DataSource() : nullptr; }
    void SetUseLookupList(bool use) { useLookupList_ = use; }
    bool UseLookupList() const { return useLookupList_; }
    // The lookup list's drop-down, made on first use.
    TgaPopupListbox* DataList();
    // The last chosen value (the key for a lookup list).
    const QVariant& Value() const { return value_; }

    // Stand-alone: the edited field.
    void SetDataSource(TDataSource* source);
    TDataSource* DataSource() const { return dataLink_ ? dataLink_->DataSource() : nullptr; }
    void SetDataField(const QString& name);
    TField* DataField() const;
    TField* ListField() const;

protected:
    IgaGridViewPtr GetDefaultView() override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    IgaCustomDbGridView* dbView();
    bool standAlone();
    void fillDataList();
    void applyValue(const QVariant& value, const QString& text);
    void setFocused(bool focused);
    // The data link's record changed: the chosen value follows the field.
    void dataChanged();
    void resolveDataField();
    void resolveListFields();

    std::unique_ptr<TgaLookupSourceLink> dataLink_;
    QString dataFieldName_;
    std::weak_ptr<TField> dataField_;
    std::unique_ptr<TgaLookupSourceLink> listLink_;
    QString keyFieldNames_;
    QString listFieldName_;
    std::weak_ptr<TField> keyField_;
    std::weak_ptr<TField> listField_;
    std::unique_ptr<TgaPopupListbox> dataList_;
    QVariant value_;
    bool focused_ = false;
    bool useLookupList_ = false;
};

}  // namespace yb
