#pragma once

// Reading every cell of a result, on both sides of a comparison, into the same value types:
// a text becomes a QString, a number a qint64 or a double, a date a double. Each returns a
// checksum so that nothing is optimized away.

#include "platform/data/DB.h"

#include <sqlite3.h>
#include <QString>

#include <vector>

namespace yb::bench {

// Every cell of every record of an open dataset, read as a grid reads it: the fields
// looked up once, then each record's values by their types.
inline qint64 ReadEveryCell(TDataSet& dataSet) {
    std::vector<TField*> fields;
    for (int c = 0; c < dataSet.FieldCount(); ++c)
        fields.push_back(&dataSet.Field(c));
    qint64 sum = 0;
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        for (TField* field : fields) {
            const TFieldType type = field->DataType();
            if (field->IsNull()) continue;
            if (IsTextFieldType(type))
                sum += field->AsString().size();
            else if (IsIntegerFieldType(type) || type == ftLargeint)
                sum += field->AsLargeInt();
            else if (IsFloatFieldType(type))
                sum += static_cast<qint64>(field->AsFloat());
            else if (IsDateTimeFieldType(type))
                sum += static_cast<qint64>(field->AsDateTime().Value);
            else if (type == ftBoolean)
                sum += field->AsBoolean() ? 1 : 0;
            else
                sum += field->AsVariant().isValid() ? 1 : 0;
        }
    }
    return sum;
}

// Every column of the statement's current row, texts turned into QStrings.
inline qint64 ReadEveryColumn(sqlite3_stmt* statement) {
    qint64 sum = 0;
    const int columns = sqlite3_column_count(statement);
    for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(statement, c)) {
            case SQLITE_INTEGER:
                sum += sqlite3_column_int64(statement, c);
                break;
            case SQLITE_FLOAT:
                sum += static_cast<qint64>(sqlite3_column_double(statement, c));
                break;
            case SQLITE_TEXT: {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                sum += QString::fromUtf8(text, sqlite3_column_bytes(statement, c)).size();
                break;
            }
            default:
                break;
        }
    }
    return sum;
}

}  // namespace yb::bench
