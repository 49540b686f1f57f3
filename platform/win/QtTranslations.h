#pragma once

#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

namespace yb {

// Qt's own texts in Chinese (the buttons of the standard boxes, the file dialogs), put into the
// application while the object lives. Without Qt's translations installed they stay English.
// The system's own texts are Chinese already and are not translated.
class TQtChineseTexts {
public:
    explicit TQtChineseTexts(
        const QString& folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    TQtChineseTexts(const TQtChineseTexts&) = delete;
    TQtChineseTexts& operator=(const TQtChineseTexts&) = delete;

    bool Loaded() const { return loaded_; }

private:
    // Takes itself out of the application when destroyed.
    QTranslator translator_;
    bool loaded_ = false;
};

}  // namespace yb
