/*
 * Parses the whole INI file once, in the constructor, into maps of sections and keys under
 * case-folded names, and keeps the section names in file order. Each lookup then folds the
 * requested names the same way through find.
 */
#include "platform/win/IniFile.h"

#include "platform/win/GbkCodec.h"

#include <QFile>

namespace yb {

TIniFile::TIniFile(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return;
    // Stays null until the first section header, so key lines before it are dropped.
    QHash<QString, QString>* current = nullptr;
    const QString text = fromGbk(file.readAll());
    for (QStringView line : QStringView(text).split(u'\n')) {
        // Trimming also drops the carriage return of a CRLF line ending.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';')) continue;
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            // A header without "]" is skipped, and the keys after it go on into the previous
            // section.
            if (close < 0) continue;
            const QString name = line.mid(1, close - 1).trimmed().toString();
            const QString folded = name.toCaseFolded();
            // A repeated header reopens the same map, which keeps its first spelling and its place
            // in ReadSections.
            if (!sections_.contains(folded)) sectionNames_.append(name);
            current = &sections_[folded];
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Lines without "=", or with nothing before it, are skipped.
        if (!current || eq <= 0) continue;
        const QString key = line.left(eq).trimmed().toString().toCaseFolded();
        QStringView value = line.mid(eq + 1).trimmed();
        // A value of "abc" in double quotes gives abc; a lone quote is kept as it is.
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')) {
            value = value.mid(1, value.size() - 2);
        }
        // The first occurrence of a key wins, as with the system's profile reader.
        if (!current->contains(key)) current->insert(key, value.toString());
    }
}

const QString* TIniFile::find(QStringView section, QStringView key) const {
    const auto s = sections_.constFind(section.toString().toCaseFolded());
    if (s == sections_.constEnd()) return nullptr;
    const auto k = s->constFind(key.toString().toCaseFolded());
    return k == s->constEnd() ? nullptr : &*k;
}

bool TIniFile::SectionExists(QStringView section) const {
    return sections_.contains(section.toString().toCaseFolded());
}

bool TIniFile::ValueExists(QStringView section, QStringView key) const {
    return find(section, key) != nullptr;
}

QString TIniFile::ReadString(QStringView section, QStringView key,
                             const QString& defaultValue) const {
    const QString* value = find(section, key);
    return value ? *value : defaultValue;
}

int TIniFile::ReadInteger(QStringView section, QStringView key, int defaultValue) const {
    const QString* value = find(section, key);
    if (!value) return defaultValue;
    bool ok = false;
    // "0x1F" gives 31 and "-5" gives -5; "12abc" fails to parse and gives the default.
    const int n = value->startsWith(u"0x", Qt::CaseInsensitive) ? value->mid(2).toInt(&ok, 16)
                                                                : value->toInt(&ok);
    return ok ? n : defaultValue;
}

QStringList TIniFile::ReadSections() const {
    return sectionNames_;
}

}  // namespace yb
