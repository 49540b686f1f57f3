/*
 * Builds family lists for widget fonts that fall back to an installed simplified-Chinese font. The
 * result for each requested family is cached for the life of the process.
 */
#include "platform/ui/Fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QWidget>

namespace yb {

QStringList ChineseFontFamilies(const QString& family) {
    static QHash<QString, QStringList> cache;
    if (const auto it = cache.constFind(family); it != cache.constEnd()) return *it;
    QStringList result{family};
    // A fallback is appended only when the family is missing: the preferred family if it is
    // listed, otherwise the first one listed.
    if (!QFontDatabase::hasFamily(family)) {
        const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        const QString preferred = QStringLiteral("WenQuanYi Micro Hei");
        if (chinese.contains(preferred)) {
            result << preferred;
        } else if (!chinese.isEmpty()) {
            result << chinese.front();
        }
    }
    cache.insert(family, result);
    return result;
}

void SetChineseFont(QWidget& widget, const QString& family, int pointSize) {
    QFont font = widget.font();
    font.setFamilies(ChineseFontFamilies(family));
    font.setPointSize(pointSize);
    widget.setFont(font);
}

}  // namespace yb
