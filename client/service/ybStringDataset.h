#pragma once

#include "platform/data/DBClient.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace yb {

// A list of texts, used for field-name lists.
using TArrayOfString = QStringList;

// The in-memory table that windows build rows in before handing them to the server, as a
// data packet or as an insert script. Every column is a text field (size 2000 unless sizes
// are given); the dataset's Name is the target table's name.
class TStringDataset : public TClientDataSet {
public:
    // Closes the dataset, adds one text field per name (of the size at the same position,
    // 2000 when `sizes` is empty) and opens it empty.
    void CreateFieldsSized(const TArrayOfString& names, const std::vector<int>& sizes);
    void CreateFields(const TArrayOfString& names);
    // The names as a comma list ("TypeId,Content").
    void CreateFieldsFromList(const QString& names);

    // Takes the source's field names as fields, then appends every record from the source's
    // current one to its end, copying all fields by name as text; the source ends at EOF.
    void LoadFromDataSet(TDataSet& source);

    // One "insert into <Name> (<fields>)values(<quoted texts>) \r\nGO\r\n" per record, in
    // record order; "" when empty. Leaves the dataset at EOF.
    QString GetInsertScript();
};

// The comma list split by the platform's comma-text rules.
TArrayOfString SplitCommaText(const QString& text);

// For every name that is a field of both datasets, the destination field's text becomes the
// source field's text (current records; the caller puts the destination into insert or edit
// state). Other names are skipped.
void CopyFields(const TDataSet& source, TDataSet& destination, const TArrayOfString& names);
void CopyFieldsByList(const TDataSet& source, TDataSet& destination, const QString& names);

}  // namespace yb
