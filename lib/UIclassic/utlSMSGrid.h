#pragma once

// The data grid the program's windows place: the data-aware grid with the defaults of a form
// grid. It adds no behaviour; window code sets options, columns and handlers in one statement
// each.

#include "lib/UIclassic/utlDbGrids.h"

#include <QLocale>

#include <initializer_list>

namespace yb {

class TSMSDbGrid : public TgaCustomDBGrid {
public:
    static constexpr int DefaultRowHeightPixels = 18;
    // The options most forms give their grids; they add row selection or editing to it.
    static constexpr TgaDBGridOptions CommonOptions = dgTitles | dgIndicator | dgColumnResize |
                                                      dgColLines | dgRowLines | dgTabs |
                                                      dgTwoColor | dgConfirmDelete | dgCancelOnExit;

    explicit TSMSDbGrid(QWidget* parent = nullptr);

    // The options a new grid starts with on a system of that language: the editor stays open
    // on Korean systems (their input methods compose in the cell).
    static TgaDBGridOptions StartOptions(QLocale::Language systemLanguage);

    // Adds columns over the fields with their titles; a width of 0 keeps the default.
    struct TColumnSetup {
        const char16_t* FieldName = nullptr;
        const char16_t* Title = nullptr;
        int Width = 0;
    };
    void AddColumns(std::initializer_list<TColumnSetup> columns);

    // Kept for the layouts that set it; the editor's ellipsis fires the column's event instead.
    TNotifyEvent OnEditButtonClick;
};

}  // namespace yb
