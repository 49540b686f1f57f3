/*
 * Configures the data-aware grid with the form defaults: row height, single border, palette
 * colours, strong focus and the language-dependent start options. AddColumns appends one column
 * per setup.
 */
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
    // Only Korean adds dgAlwaysShowEditor; every other language keeps DefaultOptions unchanged.
    if (systemLanguage == QLocale::Korean) options |= dgAlwaysShowEditor;
    return options;
}

void TSMSDbGrid::AddColumns(std::initializer_list<TColumnSetup> columns) {
    for (const TColumnSetup& setup : columns) {
        TgaColumn& column = Columns().Add();
        column.SetFieldName(QString::fromUtf16(setup.FieldName));
        column.Title().SetCaption(QString::fromUtf16(setup.Title));
        // A width of zero or less leaves the column's default width.
        if (setup.Width > 0) column.SetWidth(setup.Width);
    }
}

}  // namespace yb
