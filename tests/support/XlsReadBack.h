/*
 * Opens the file once, collects the sheet names in index order, then selects sheet 0 and reads its
 * whole grid row by row as text. The handle is closed on success, and on failure when one was
 * returned; a failed open yields only the error code with no names or rows.
 */
#pragma once

// Reads a workbook back with freexl: the sheet names and the first sheet's cells as text.

#include <QString>
#include <QStringList>

#include <freexl.h>

#include <vector>

namespace yb::test {

struct TXlsContent {
    int Error = FREEXL_OK;  // of opening the file
    QStringList SheetNames;
    std::vector<QStringList> Rows;  // of the first sheet; a blank cell reads ""
};

inline TXlsContent ReadXls(const QString& path) {
    TXlsContent content;
    const void* handle = nullptr;
    content.Error = freexl_open(path.toLocal8Bit().constData(), &handle);
    if (content.Error != FREEXL_OK) {
        if (handle) freexl_close(handle);
        return content;
    }
    unsigned int sheets = 0;
    freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &sheets);
    // A name that fails to read is skipped, so the list can be shorter than the sheet count.
    for (unsigned short i = 0; i < sheets; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle, i, &name) == FREEXL_OK)
            content.SheetNames.append(QString::fromUtf8(name));
    }
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (sheets > 0 && freexl_select_active_worksheet(handle, 0) == FREEXL_OK &&
        freexl_worksheet_dimensions(handle, &rows, &cols) == FREEXL_OK) {
        for (unsigned int r = 0; r < rows; ++r) {
            QStringList row;
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue cell{};
                QString text;
                // Numbers, dates, other non-text cells and cells that fail to read all give empty
                // text, like blank cells, so every row keeps exactly cols entries.
                if (freexl_get_cell_value(handle, r, c, &cell) == FREEXL_OK &&
                    (cell.type == FREEXL_CELL_SST_TEXT || cell.type == FREEXL_CELL_TEXT))
                    text = QString::fromUtf8(cell.value.text_value);
                row.append(text);
            }
            content.Rows.push_back(row);
        }
    }
    freexl_close(handle);
    return content;
}

}  // namespace yb::test
