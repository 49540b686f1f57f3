#include "client/shell/ybFormIntf.h"

#include "client/shell/ybUtilsEx.h"

#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QKeyEvent>

namespace yb {

namespace {

const QString kFormFontFamily = QStringLiteral("宋体");
constexpr int kFormFontSize = 9;

// "宋体" first; where it is not installed, an installed font with simplified Chinese
// follows it, so that the texts still show.
QStringList formFontFamilies() {
    static const QStringList families = [] {
        QStringList result{kFormFontFamily};
        if (QFontDatabase::hasFamily(kFormFontFamily)) return result;
        const QStringList chinese = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
        const QString preferred = QStringLiteral("WenQuanYi Micro Hei");
        if (chinese.contains(preferred)) {
            result << preferred;
        } else if (!chinese.isEmpty()) {
            result << chinese.front();
        }
        return result;
    }();
    return families;
}

}  // namespace

void InstallYbExceptionHandler() {
    static const TExceptionHandlerRegistration registration =
        RegisterExceptionHandler<EYbException>(
            [](const EYbException& error) { ShowExceptionMessage(error); });
}

TYbExceptionForm::TYbExceptionForm(QWidget* parent) : QDialog(parent) {
    InstallYbExceptionHandler();
    QFont formFont = font();
    formFont.setFamilies(formFontFamilies());
    formFont.setPointSize(kFormFontSize);
    setFont(formFont);
}

bool TYbExceptionForm::event(QEvent* e) {
    bool handled = false;
    RunGuarded([&] { handled = QDialog::event(e); });
    return handled;
}

TChildTabForm::TChildTabForm(QWidget* parent) : TYbExceptionForm(parent) {}

void TChildTabForm::SetTabForm(ITabForm* tabForm) {
    tabForm_ = tabForm;
}

void TChildTabForm::keyPressEvent(QKeyEvent* e) {
    if (isWindow()) {
        TYbExceptionForm::keyPressEvent(e);
    } else {
        QWidget::keyPressEvent(e);
    }
}

}  // namespace yb
