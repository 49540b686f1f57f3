/*
 * GoogleTest picks these PrintTo overloads by type when it reports a failure: strings in quotes,
 * byte arrays as space-separated hex, and string lists bracketed, with each element quoted.
 */
#pragma once

// Lets GoogleTest print Qt values readably in failure messages.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& value, std::ostream* os) {
    *os << '"' << value.toStdString() << '"';
}
inline void PrintTo(const QByteArray& value, std::ostream* os) {
    *os << "bytes(" << value.toHex(' ').toStdString() << ')';
}
inline void PrintTo(const QStringList& value, std::ostream* os) {
    *os << '[';
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (i > 0) *os << ", ";
        PrintTo(value[i], os);
    }
    *os << ']';
}
