#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

namespace yb {

// Reads an INI file (GBK text): "[Section]" lines, "key=value" lines, ";" comments.
// Section and key names are compared without case; blanks around names and values are
// dropped, and so are double quotes around a whole value. A missing file reads as empty.
class TIniFile {
public:
    explicit TIniFile(const QString& fileName);

    bool SectionExists(QStringView section) const;
    bool ValueExists(QStringView section, QStringView key) const;
    QString ReadString(QStringView section, QStringView key, const QString& defaultValue) const;
    // The default also stands for a value that is not a whole decimal or 0x hexadecimal number.
    int ReadInteger(QStringView section, QStringView key, int defaultValue) const;
    QStringList ReadSections() const;

private:
    const QString* find(QStringView section, QStringView key) const;

    QStringList sectionNames_;
    QHash<QString, QHash<QString, QString>> sections_;  // case-folded names
};

}  // namespace yb
