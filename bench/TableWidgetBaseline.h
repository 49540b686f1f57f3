#pragma once

// The baseline of the grid-fill benchmarks: a bare QTableWidget shown at the size of the grid it
// stands beside, filled with `rows` rows of texts and painted.

#include <QApplication>
#include <QElapsedTimer>
#include <QSize>
#include <QString>
#include <QTableWidget>

namespace yb::bench {

// fillRow(row, set) calls set(column, text) for the cells of one row. Answers the milliseconds
// from the first row to the end of the paint that follows.
template <class FillRow>
double FillTableWidgetMs(QSize size, int columns, int rows, FillRow&& fillRow) {
    QTableWidget table(0, columns);
    table.resize(size);
    table.show();
    QApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    table.setRowCount(rows);
    for (int row = 0; row < rows; ++row) {
        fillRow(row, [&table, row](int column, const QString& text) {
            table.setItem(row, column, new QTableWidgetItem(text));  // NOLINT: the table owns it
        });
    }
    QApplication::processEvents();
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

}  // namespace yb::bench
