#include "lib/UIclassic/utlSMSGrid.h"

namespace yb {

TSMSDbGrid::TSMSDbGrid(QWidget* parent) : TgaCustomDBGrid(parent) {
    SetDefaultRowHeight(DefaultRowHeightPixels);
    SetBorderStyle(bsSingle);
    SetColor(palette().color(QPalette::Active, QPalette::Base));
    SetFixedColor(palette().color(QPalette::Active, QPalette::Button));
    setFocusPolicy(Qt::StrongFocus);
    SetOptions(StartOptions(SystemLanguage()));
}

TgaDBGridOptions TSMSDbGrid::StartOptions(QLocale::Language systemLanguage) {
    TgaDBGridOptions options = DefaultOptions;
    if (systemLanguage == QLocale::Korean) options |= dgAlwaysShowEditor;
    return options;
}

}  // namespace yb
