#pragma once

// Support of the data grid tests: a grid that records what its text and picture painters were
// asked to paint, and a client dataset's data packet from rows.

#include "lib/UIclassic/utlDbGrids.h"
#include "platform/data/DBClient.h"

#include <QImage>
#include <QPainter>
#include <QStringList>

#include <span>
#include <vector>

namespace yb::test {

// The options most of the program's grids share.
constexpr TgaDBGridOptions kCommon = dgTitles | dgIndicator | dgColumnResize | dgColLines |
                                     dgRowLines | dgTabs | dgTwoColor | dgConfirmDelete |
                                     dgCancelOnExit;

// Records what the text and picture painters were asked to paint.
template <class Base>
class TRecordingGrid : public Base {
public:
    using Base::Base;
    struct Text {
        QRect Rect;
        QString Value;
        TAlignment Alignment;
        QColor Brush;
        QColor Pen;
        QFont Font;
        bool Wrap;
        bool RightToLeft;
    };
    struct Picture {
        TgaGridPicture Kind;
        int Index;
        QPoint At;
    };
    std::vector<Text> Texts;
    std::vector<Picture> Pictures;

    // Paints the viewport once and returns what it shows.
    QImage Render() {
        Texts.clear();
        Pictures.clear();
        return this->viewport()->grab().toImage();
    }
    // The texts painted inside a cell, top to bottom.
    QStringList TextsIn(int column) const {
        QStringList result;
        const QRect c = this->GetCellRect(column, this->TitleRowCount());
        for (const Text& t : Texts)
            if (t.Rect.left() <= c.center().x() && t.Rect.right() >= c.center().x() &&
                t.Rect.top() >= c.top())
                result << t.Value;
        return result;
    }
    const Text* Find(const QString& value) const {
        for (const Text& t : Texts)
            if (t.Value == value) return &t;
        return nullptr;
    }

protected:
    void PaintText(QPainter& painter, const QRect& rect, int dx, bool wrap, bool rtl,
                   TAlignment alignment, const QString& text, int dy) override {
        Texts.push_back({rect, text, alignment, painter.brush().color(), painter.pen().color(),
                         painter.font(), wrap, rtl});
        Base::PaintText(painter, rect, dx, wrap, rtl, alignment, text, dy);
    }
    void PaintPicture(QPainter& painter, TgaGridPicture kind, int index,
                      const QPoint& at) override {
        Pictures.push_back({kind, index, at});
        Base::PaintPicture(painter, kind, index, at);
    }
};

// The columns a record change names.
inline std::vector<TgaColumn*> ColumnsOf(const TgaDbGridColumnList& list) {
    std::vector<TgaColumn*> columns;
    for (int i = 0; i < list.Count(); ++i)
        columns.push_back(list.Items(i));
    return columns;
}

inline QVariant PacketOf(const TFieldDefList& defs,
                         const std::vector<std::vector<QVariant>>& rows) {
    TDataPacketWriter writer(defs);
    for (const auto& row : rows)
        writer.AddRow(std::span<const QVariant>(row));
    return writer.Finish();
}

}  // namespace yb::test
