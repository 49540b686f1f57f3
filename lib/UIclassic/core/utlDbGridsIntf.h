#pragma once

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
};

}  // namespace yb
