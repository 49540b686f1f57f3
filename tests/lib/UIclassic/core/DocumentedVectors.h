#pragma once

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace yb::test {

// The golden vectors a document of docs/ lists in its tables, as "name = HEX" (rows
// "| name | `XX XX …` |"; a trailing ellipsis marks a payload shown by its first bytes).
// An unreadable document gives no rows.
inline QStringList DocumentedVectors(const QString& docName) {
    QFile file(QStringLiteral(YB_SOURCE_DIR "/docs/") + docName);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(file.readAll());
    static const QRegularExpression row(QStringLiteral(R"(^\| (.+?) \| `([0-9A-F ]+)( …)?` \|)"),
                                        QRegularExpression::MultilineOption);
    QStringList rows;
    for (auto it = row.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        rows << m.captured(1).trimmed() + QStringLiteral(" = ") + m.captured(2).remove(u' ');
    }
    rows.sort();
    return rows;
}

}  // namespace yb::test
