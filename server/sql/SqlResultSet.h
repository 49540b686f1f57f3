#pragma once

// The result set every SQL path answers: its columns with types and sizes, and its rows. The SQL
// engine fills it; the packet conversions and the method support read it.

#include <QList>
#include <QString>
#include <QVariant>

namespace yb {

enum class SqlFieldType { Integer, Float, Text, DateTime, Boolean, Blob };

struct SqlColumn {
    QString Name;
    SqlFieldType Type = SqlFieldType::Text;
    // Characters for text columns (at least the longest value), 0 for the other types.
    int Size = 0;
};

// One result set as a packet encoder needs it. Values: VarNull() for NULL, qint64 for
// integers, double, QString, TDateTime for date-times, bool, QByteArray for blobs.
struct SqlResultSet {
    QList<SqlColumn> Columns;
    QList<QVariantList> Rows;

    int ColumnIndex(QStringView name) const;  // ignoring case; -1 when absent
};

}  // namespace yb
