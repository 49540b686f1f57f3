/*
 * Loads qtbase_zh_CN from the given folder and installs it; Loaded() is true only when both
 * succeed.
 */
#include "platform/win/QtTranslations.h"

#include <QCoreApplication>

namespace yb {

TQtChineseTexts::TQtChineseTexts(const QString& folder) {
    loaded_ = translator_.load(QStringLiteral("qtbase_zh_CN"), folder) &&
              QCoreApplication::installTranslator(&translator_);
}

}  // namespace yb
