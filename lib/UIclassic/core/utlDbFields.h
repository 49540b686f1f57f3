#pragma once

// The data controller's fields: the dataset field types as the record store keeps them, the
// controller field (TtlDbField: a dataset field and its value definition in the store) and
// the list of them, and the readers that copy a dataset record into the store and hand the
// stored values to the views. Part of the data controller (utlDbHelper.h includes it); the
// grid view and the data-aware grid's columns name their data by TtlDbField.

#include "lib/UIclassic/core/utlDataManager.h"
#include "lib/UIclassic/core/utlDbGridsIntf.h"
#include "platform/data/DB.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <utility>
#include <vector>

namespace yb {

class TtlCustomDbDataController;
class TtlSummary;

// Raised for a record, row or item index outside its range.
YB_DECLARE_EXCEPTION(EtlInvalidDataControllerOperation, Exception);

// "No record": distinct from -1, which is a temporary record of the store.
inline constexpr int tlNoRecord = -2147483647;

// ---- dataset fields seen by the store

// The value type that stores the values of a dataset field (String without a field).
const TtlValueType& ValueTypeOfField(const TField* field);
// Whether the store keeps the field's display texts; `defaultValue` answers for Booleans
// and blobs.
bool FieldKeepsDisplayTexts(const TField* field, bool defaultValue);
// A number field flagged as money, with no format or text handler of its own.
bool IsCurrencyField(const TField& field);
// The value the store takes: Null, a wide-string variant for a wide string field, else the
// field's value.
QVariant DbFieldValue(const TField& field);

// ---- controller fields

// One column of data: a dataset field (found by name) and the value definition in the
// controller's store that holds its values. The field owns its definition.
class TtlDbField : public TObject {
public:
    TtlDbField(TtlCustomDbDataController& controller, bool internal);
    ~TtlDbField() override;
    TtlDbField(const TtlDbField&) = delete;
    TtlDbField& operator=(const TtlDbField&) = delete;

    // Takes over the other field's value definition and value type.
    virtual void AssignValueDef(TtlDbField& other);
    virtual void Notify() {}
    virtual bool Unbound() const { return Field() == nullptr; }

    // Binds to a dataset field (nullptr: none); rebuilds the value definition only when the
    // value type, the money flag or the kept display texts change.
    void Bind(TField* field);

    // The bound dataset field; nullptr once its dataset has let it go.
    TField* Field() const { return field_.expired() ? nullptr : rawField_; }
    IgaColumn* View() const { return view_; }
    void SetView(IgaColumn* view) { view_ = view; }
    const QString& FieldName() const { return fieldName_; }
    void SetFieldName(const QString& name) { fieldName_ = name; }
    int ItemIndex() const { return itemIndex_; }
    bool IsCurrency() const { return currency_; }
    bool Internal() const { return internal_; }
    int ItemId() const { return itemId_; }
    void SetItemId(int id) { itemId_ = id; }
    int SortMode() const { return sortMode_; }
    void SetSortMode(int mode) { sortMode_ = mode; }
    bool KeepsDisplayTexts() const { return keepsDisplayTexts_; }
    void SetHasSummary(bool on);
    // The footer total of this field (the first of its summaries); nullptr without one.
    class TtlSummary* Summary() const;
    TtlValueDef* ValueDef() const { return valueDef_; }
    const TtlValueType* ValueTypeClass() const { return valueType_; }
    TtlCustomDbDataController& Controller() const { return *controller_; }
    // The order the controller's requested sort gives this field (0 none).
    int SortOrder() const;

private:
    friend class TtlCustomDbDataController;
    void freeValueDef();
    void displayText(int recordIndex, QString& text);

    IgaColumn* view_ = nullptr;
    std::weak_ptr<TField> field_;
    TField* rawField_ = nullptr;
    TtlCustomDbDataController* controller_;
    QString fieldName_;
    int itemIndex_ = -1;
    bool currency_ = false;
    bool internal_;
    int itemId_ = -1;
    int sortMode_ = 0;
    bool keepsDisplayTexts_ = false;
    bool hasSummary_ = false;
    TtlValueDef* valueDef_ = nullptr;
    const TtlValueType* valueType_ = nullptr;
};

// The controller's fields: the normal ones first, then the internal ones. Owns them.
class TtlCustomDataFieldList {
public:
    explicit TtlCustomDataFieldList(TtlCustomDbDataController& controller);
    virtual ~TtlCustomDataFieldList();
    TtlCustomDataFieldList(const TtlCustomDataFieldList&) = delete;
    TtlCustomDataFieldList& operator=(const TtlCustomDataFieldList&) = delete;

    // An internal field goes last, a normal one before the first internal one.
    TtlDbField& Add(std::unique_ptr<TtlDbField> field);
    // Tells the controller the item goes, then destroys it.
    void Remove(TtlDbField& field);
    // Destroys the fields from the last.
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    TtlDbField& Items(int index) const;
    int NormalCount() const { return Count() - internalCount_; }
    TtlDbField* FieldByItemId(int id) const;
    int IndexOf(const TtlDbField* field) const;
    virtual void NotifyAll();

private:
    TtlCustomDbDataController* controller_;
    std::vector<std::unique_ptr<TtlDbField>> items_;
    int internalCount_ = 0;
};

// ---- readers

// Fills a store record from the dataset's current record.
class TtlValueDefDBReader : public TtlValueDefReader {
public:
    QString GetDisplayText(TtlValueDef& def) override;
    QVariant GetValue(TtlValueDef& def) override;

protected:
    TtlDbField& OwnerOf(TtlValueDef& def);

private:
    // The owners already checked (a load asks for the same few definitions every record).
    std::vector<std::pair<const TtlValueDef*, TtlDbField*>> owners_;
};

// The stored values of one record of the controller, for the views.
class TtlDbDataControllerDisplayTextReader
    : public IgaDisplayTextValueReader,
      public std::enable_shared_from_this<TtlDbDataControllerDisplayTextReader> {
public:
    explicit TtlDbDataControllerDisplayTextReader(TtlCustomDbDataController& controller)
        : controller_(&controller) {}

    void GetDisplayText(TObject* item, QString& text) override;
    void GetValue(TObject* item, QVariant& value) override;
    std::shared_ptr<IgaValueField> GetValueField(IgaColumn* column) override;
    int GetRecordIndex() override { return recordIndex_; }
    void SetRecordIndex(int index) override { recordIndex_ = index; }

private:
    static TtlDbField& fieldOf(TObject* item);

    TtlCustomDbDataController* controller_;
    int recordIndex_ = 0;
};

// One item's value through a reader.
class TgaValueField : public IgaValueField {
public:
    TgaValueField(std::shared_ptr<IgaValueReader> reader, TtlDbField* item)
        : reader_(std::move(reader)), item_(item) {}

    bool AsBoolean() override;
    TDateTime AsDateTime() override;
    double AsFloat() override;
    QString AsString() override;
    int AsInteger() override;
    QVariant AsVariant() override;
    QString DisplayText() override;
    std::shared_ptr<IgaValueReader> Reader() override { return reader_; }

protected:
    TtlDbField* Item() const { return item_; }

private:
    std::shared_ptr<IgaValueReader> reader_;
    TtlDbField* item_;
};

}  // namespace yb
