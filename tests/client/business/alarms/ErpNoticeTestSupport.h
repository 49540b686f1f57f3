#pragma once

// What the ERP notice page tests share: the SMS database read back as text rows.

#include "client/service/uSmsCom.h"

#include <QStringList>

namespace yb::test {

// Each row's fields joined with "|".
inline QStringList SmsRows(const QString& sql) {
    TClientDataSet rows;
    OpenSql(sql, rows);
    QStringList result;
    for (rows.First(); rows.Active() && !rows.Eof(); rows.Next()) {
        QStringList fields;
        for (int i = 0; i < rows.FieldCount(); ++i)
            fields << rows.Field(i).AsString();
        result << fields.join(u'|');
    }
    return result;
}

}  // namespace yb::test
