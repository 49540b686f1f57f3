#pragma once

// The baseline of the form-grid benchmarks: a bare table model whose reset copies the cells of
// a decoded packet into its own vector of texts, for a plain QTableView.

#include "platform/data/DataPacket.h"

#include <QAbstractTableModel>
#include <QString>

#include <vector>

namespace yb::bench {

class TCellsModel : public QAbstractTableModel {
public:
    void Reset(const TDataPacketTable& table) {
        beginResetModel();
        columns_ = static_cast<int>(table.Fields.size());
        rows_ = static_cast<int>(table.RowCount);
        cells_.clear();
        cells_.reserve(table.Cells.size());
        for (const QVariant& cell : table.Cells)
            cells_.push_back(cell.toString());
        endResetModel();
    }
    int rowCount(const QModelIndex& = {}) const override { return rows_; }
    int columnCount(const QModelIndex& = {}) const override { return columns_; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole) return {};
        return cells_[static_cast<std::size_t>(index.row() * columns_ + index.column())];
    }

private:
    std::vector<QString> cells_;
    int rows_ = 0;
    int columns_ = 0;
};

}  // namespace yb::bench
