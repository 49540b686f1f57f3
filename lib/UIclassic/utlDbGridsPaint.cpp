// Painting of the data-aware grid: indicator, title, footer and data cells. While a row is
// painted the view's current row is that row, so every value read (display texts, handlers,
// GetValueField) reads the painted row; the dataset's cursor never moves.

#include "lib/UIclassic/utlDbGrids.h"

#include "platform/win/Finally.h"

#include <QPainter>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace yb {

namespace {

// Size of the indicator pictures. paintIndicatorCell places them with it, and indicatorColumnWidth
// reserves room for them.
constexpr int kIndicatorWidth = 6;
constexpr int kIndicatorHeight = 11;
constexpr int kSortWidth = 13;
constexpr int kSortHeight = 8;

// Draws one picture into a transparent image. The index is compared with the gi constants, and an
// unmatched index gives an empty picture.
QImage indicatorPicture(int index) {
    QImage image(kIndicatorWidth, kIndicatorHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // A right-pointing triangle from (left,1) through (left+4,5) to (left,9).
    const auto arrow = [&p](int left) {
        const std::array<QPoint, 3> points{QPoint(left, 1), QPoint(left + 4, 5), QPoint(left, 9)};
        p.drawPolygon(points.data(), static_cast<int>(points.size()));
    };
    switch (index) {
        case giArrow:
            arrow(1);
            break;
        case giEdit:  // a pencil
            p.fillRect(QRect(2, 0, 2, 8), Qt::black);
            p.fillRect(QRect(2, 8, 2, 1), Qt::black);
            p.fillRect(QRect(2, 9, 1, 2), Qt::black);
            break;
        case giInsert:  // a star
            p.fillRect(QRect(2, 2, 2, 7), Qt::black);
            p.fillRect(QRect(0, 4, 6, 2), Qt::black);
            p.fillRect(QRect(1, 3, 1, 1), Qt::black);
            p.fillRect(QRect(4, 7, 1, 1), Qt::black);
            break;
        case giMultiDot:
            p.drawEllipse(QRect(1, 4, 3, 3));
            break;
        case giMultiArrow:
            arrow(0);
            p.drawEllipse(QRect(3, 4, 3, 3));
            break;
        default:
            break;
    }
    return image;
}

QImage sortPicture(int index) {
    QImage image(kSortWidth, kSortHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(Qt::darkGray));
    // The up picture has its apex at the top centre; the other points down.
    const bool up = index == gsUp;
    const std::array<QPoint, 3> points =
        up ? std::array<QPoint, 3>{QPoint(6, 0), QPoint(13, 8), QPoint(0, 8)}
           : std::array<QPoint, 3>{QPoint(0, 0), QPoint(13, 0), QPoint(6, 8)};
    p.drawPolygon(points.data(), static_cast<int>(points.size()));
    return image;
}

// Left and right justification swap; centring and other values stay.
TAlignment mirrored(TAlignment alignment) {
    switch (alignment) {
        case taLeftJustify:
            return taRightJustify;
        case taRightJustify:
            return taLeftJustify;
        default:
            return alignment;
    }
}

// Under right-to-left reading numbers and dates keep their alignment; a cell without a field
// keeps only a centred one.
bool alignmentChangeable(const TField* field, TAlignment alignment) {
    if (field == nullptr) return alignment != taCenter;
    const TFieldType type = field->DataType();
    return !IsIntegerFieldType(type) && !IsFloatFieldType(type) && !IsDateTimeFieldType(type);
}

// The colours of the system's colour names, from the active group of the palette.
QColor paletteColor(const QWidget& widget, QPalette::ColorRole role) {
    return widget.palette().color(QPalette::Active, role);
}

}  // namespace

// The pictures are built once, on the first call. An index outside either array makes at() throw
// std::out_of_range.
const QImage& GridPicture(TgaGridPicture kind, int index) {
    static const std::array<QImage, 5> indicators{indicatorPicture(0), indicatorPicture(1),
                                                  indicatorPicture(2), indicatorPicture(3),
                                                  indicatorPicture(4)};
    static const std::array<QImage, 2> sorts{sortPicture(0), sortPicture(1)};
    if (kind == TgaGridPicture::Sort) return sorts.at(static_cast<std::size_t>(index));
    return indicators.at(static_cast<std::size_t>(index));
}

// Fills the rect with the painter's brush made solid, then draws the text clipped to the rect.
// Empty text still fills. Painter state is restored on every path. Example: rect (0,0,100,20) with
// dx 2 and dy 2 gives a text area of (2,2,97,17).
void WriteText(QPainter& painter, const QRect& rect, int dx, bool wordWrap, bool rightToLeft,
               TAlignment alignment, const QString& text, int dy) {
    painter.save();
    const Finally restore([&painter] { painter.restore(); });
    painter.setClipRect(rect, Qt::IntersectClip);
    QBrush brush = painter.brush();
    brush.setStyle(Qt::SolidPattern);
    painter.fillRect(rect, brush);
    if (text.isEmpty()) return;
    // Alignment is mirrored by the painter's incoming direction, before rightToLeft sets the
    // direction the text is laid out in.
    if (painter.layoutDirection() == Qt::RightToLeft) alignment = mirrored(alignment);
    int flags = Qt::AlignTop | Qt::TextExpandTabs;
    flags |= alignment == taRightJustify ? Qt::AlignRight
             : alignment == taCenter     ? Qt::AlignHCenter
                                         : Qt::AlignLeft;
    if (wordWrap) flags |= Qt::TextWordWrap;
    painter.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    // From the insets to one pixel short of the right and bottom edges.
    const QRect area(rect.left() + dx, rect.top() + dy, rect.width() - dx - 1,
                     rect.height() - dy - 1);
    painter.drawText(area, flags, text);
}

void TgaCustomDBGrid::PaintText(QPainter& painter, const QRect& rect, int dx, bool wrap,
                                bool rightToLeft, TAlignment alignment, const QString& text,
                                int dy) {
    WriteText(painter, rect, dx, wrap, rightToLeft, alignment, text, dy);
}

void TgaCustomDBGrid::PaintPicture(QPainter& painter, TgaGridPicture kind, int index,
                                   const QPoint& topLeft) {
    painter.drawImage(topLeft, GridPicture(kind, index));
}

// Right-to-left text only in a right-to-left grid, and only for columns that alignmentChangeable
// allows.
bool TgaCustomDBGrid::rightToLeftReading(TgaColumn& column) {
    return isRightToLeft() && alignmentChangeable(column.Field(), column.Alignment());
}

// Runs code with the view's current row set to dataRow and restores the old row afterwards, even
// on a throw. Rows past the data run nothing and return false. Example: TopIndex 40 with 45 rows
// refuses dataRow 5, since 45 >= 45.
bool TgaCustomDBGrid::onViewRow(int dataRow, const std::function<void()>& code) {
    if (dataRow < 0 || view_->TopIndex() + dataRow >= view_->Controller().RowCount()) return false;
    const int saved = view_->CurrentRow();
    view_->SetCurrentRow(dataRow);
    const Finally restore([this, saved] { view_->SetCurrentRow(saved); });
    code();
    return true;
}

// A multi-selected record is always highlighted. Otherwise a selected cell is highlighted when the
// grid has focus or dgAlwaysShowSelection is set, and during an update lock only under
// dgRowSelect.
bool TgaCustomDBGrid::HighlightCell(int, int, TgaGridDrawState state, const QString&) {
    if ((options_ & dgMultiSelect) != 0 && LinkIsActive() &&
        selectedRows_->RecordSelected(view_->CurrentRecord())) {
        return true;
    }
    return state.testFlag(gddSelected) &&
           (HasInputFocus() || (options_ & dgAlwaysShowSelection) != 0) &&
           (updateLock_ == 0 || (options_ & dgRowSelect) != 0);
}

void TgaCustomDBGrid::PaintCell(int column, int row, const QRect& cell, TgaGridDrawState state) {
    QPainter& painter = Canvas();
    // While loading, only the background is painted.
    if (Loading()) {
        painter.fillRect(cell, Color());
        return;
    }
    painter.setLayoutDirection(layoutDirection());
    const bool lines = (options_ & (dgColLines | dgRowLines)) == (dgColLines | dgRowLines);
    QRect rect = cell;
    int inset = 2;
    // With both line kinds, fixed cells shrink one pixel on each side and use an inset of 1.
    if (state.testFlag(gddFixed) && lines) {
        rect.adjust(1, 1, -1, -1);
        inset = 1;
    }
    const int dataCol = column - indicatorOffset_;
    const int dataRow = row - titleRows_;
    if (dataCol < 0) {
        paintIndicatorCell(row, dataRow, rect, inset);
        return;
    }
    // Columns not showing paint nothing.
    if (dataCol >= columns_.Count() || !columns_.Items(dataCol).Showing()) return;
    // The base grid put the grid's font in the text colour on the canvas: only a column font of
    // its own changes it.
    if (TgaColumn& c = columns_.Items(dataCol); !state.testFlag(gddFixed) && c.IsAssigned(cvFont)) {
        painter.setFont(c.Font());
        painter.setPen(c.FontColor());
    }
    // A negative dataRow with row at or above 0 is a title row; a negative row is the footer,
    // painted in the unshrunk cell less one pixel.
    if (dataRow < 0 && dataRow + titleRows_ >= 0) {
        paintTitleCell(dataCol, rect, inset);
    } else if (dataRow < 0) {
        paintFooterCell(dataCol, cell.adjusted(1, 1, -1, -1), inset);
    } else {
        paintDataCell(dataCol, dataRow, cell, state);
    }
}

// Footer cells are plain fills, and title rows share one text cell. Data rows show their 1-based
// number, which OnGetDisplayLineText may change, and a picture only for the focused or selected
// record.
void TgaCustomDBGrid::paintIndicatorCell(int row, int dataRow, const QRect& rect, int inset) {
    QPainter& painter = Canvas();
    painter.setBrush(FixedColor());
    painter.setPen(QColor(Qt::black));
    if (row < 0) {  // footer
        painter.fillRect(rect, FixedColor());
        return;
    }
    if (dataRow < 0) {
        // One cell over every title row.
        QRect area = rect;
        // With several title rows the text spans them by joining cell (0,0)'s rect.
        if (titleRows_ > 1) area = area.united(GetCellRect(0, 0).adjusted(1, 1, -1, -1));
        PaintText(painter, area, 2, wordWrap(), false, taCenter, u"行号"_s, 2);
        return;
    }
    painter.fillRect(rect, FixedColor());
    if (!LinkIsActive()) return;
    onViewRow(dataRow, [&] {
        const int index = view_->TopIndex() + dataRow;
        QString text = QString::number(index + 1);
        if (OnGetDisplayLineText) OnGetDisplayLineText(*this, text);
        PaintText(painter, rect, 2, wordWrap(), false, taCenter, text, 2);
        const bool current = index == view_->Controller().FocusedRowIndex();
        const bool selected = selectedRows_->RecordSelected(view_->CurrentRecord());
        // Records the grid row that shows the focused record.
        if (current) indicatorRow_ = row;
        if (!current && !selected) return;
        int picture = giArrow;
        switch (dataLink_.DataSet()->State()) {
            case dsBrowse:
                // While browsing: a row that isn't selected gets the arrow, a selected focused row
                // the multi arrow, and a row only selected the dot. Edit and insert pictures
                // ignore selection.
                picture = !selected ? giArrow : current ? giMultiArrow : giMultiDot;
                break;
            case dsEdit:
                picture = giEdit;
                break;
            case dsInsert:
                picture = giInsert;
                break;
            default:
                break;
        }
        // Placed against the right edge and centred vertically. Example: rect right 49, inset 2
        // and height 20 give x 42 and a top offset of 4.
        int x = rect.right() + 1 - inset - kIndicatorWidth;
        if (isRightToLeft()) ++x;
        const QPoint at(x, rect.top() + (rect.height() - kIndicatorHeight) / 2);
        painter.fillRect(QRect(at, QSize(kIndicatorWidth, kIndicatorHeight)), FixedColor());
        PaintPicture(painter, TgaGridPicture::Indicator, picture, at);
    });
}

// Wide enough for the largest row number with 9 pixels on each side. Example: a 28-pixel number
// needs 46, unless IndicatorWidth is larger. With the link inactive it is just IndicatorWidth.
int TgaCustomDBGrid::indicatorColumnWidth() const {
    if (!LinkIsActive()) return IndicatorWidth;
    const int largest = std::max(view_->Controller().RowCount(), 1);
    const int number = fontMetrics().horizontalAdvance(QString::number(largest));
    // On each side of the centred number: the cell's line, the inset, the picture and a pixel.
    constexpr int kSide = 1 + 1 + kIndicatorWidth + 1;
    return std::max(IndicatorWidth, number + 2 * kSide);
}

void TgaCustomDBGrid::paintTitleCell(int dataCol, const QRect& rect, int inset) {
    QPainter& painter = Canvas();
    TgaColumn& column = columns_.Items(dataCol);
    painter.setFont(column.Title().Font());
    painter.setBrush(column.Title().Color());
    painter.setPen(column.Title().FontColor());
    QString text = column.Title().Caption();
    if (OnGetDisplayTitleText) OnGetDisplayTitleText(*this, column, text);
    PaintText(painter, rect, inset, wordWrap(), isRightToLeft(), column.Title().Alignment(), text,
              inset);
    const TtlDbField* field = column.GetDataControllerField();
    if ((column.ColumnOptions() & gcoShowSortIcon) == 0 || field == nullptr) return;
    const int order = field->SortOrder();
    // Sort order 1 shows the up picture and 2 the down one; any other order shows none.
    if (order != 1 && order != 2) return;
    // The picture sits 15 pixels in from the right edge, 5 pixels above the middle.
    const QPoint at(rect.right() + 1 - 15, rect.top() + rect.height() / 2 - 5);
    PaintPicture(painter, TgaGridPicture::Sort, order == 1 ? gsUp : gsDown, at);
}

// The column's footer text wins. Otherwise a total column with a field shows its summary's text,
// if there is one; anything else shows nothing.
QString FooterCellText(TgaColumn& column) {
    if (!column.FooterText().isEmpty()) return column.FooterText();
    const TtlDbField* field = column.GetDataControllerField();
    TtlSummary* summary = column.TotalColumn() && field != nullptr ? field->Summary() : nullptr;
    return summary != nullptr ? summary->Text() : QString();
}

void TgaCustomDBGrid::paintFooterCell(int dataCol, const QRect& rect, int inset) {
    QPainter& painter = Canvas();
    TgaColumn& column = columns_.Items(dataCol);
    painter.setFont(column.Title().Font());
    painter.setBrush(FixedColor());
    painter.setPen(column.Title().FontColor());
    PaintText(painter, rect, inset, wordWrap(), isRightToLeft(), column.Alignment(),
              FooterCellText(column), inset);
}

void TgaCustomDBGrid::paintDataCell(int dataCol, int dataRow, const QRect& rect,
                                    TgaGridDrawState state) {
    QPainter& painter = Canvas();
    // With the link inactive, data cells get only the grid colour.
    if (!LinkIsActive()) {
        painter.fillRect(rect, Color());
        return;
    }
    TgaColumn& column = columns_.Items(dataCol);
    const bool painted = onViewRow(dataRow, [&] {
        const QString text = column.DisplayText();
        const bool highlight = HighlightCell(dataCol, dataRow, state, text);
        // Fixed cells use the fixed colour; others use the palette's highlight or base colour, as
        // HighlightCell decides.
        painter.setBrush(state.testFlag(gddFixed) ? FixedColor()
                         : highlight              ? paletteColor(*this, QPalette::Highlight)
                                                  : paletteColor(*this, QPalette::Base));
        // Otherwise the colour of the column's font.
        QColor pen =
            highlight ? paletteColor(*this, QPalette::HighlightedText) : column.FontColor();
        // A disabled grid paints every text in the palette's disabled colour, highlight or not.
        if (!isEnabled()) pen = palette().color(QPalette::Disabled, QPalette::Text);
        painter.setPen(pen);
        // The handler runs after default drawing, with the brush and pen already set, so it can
        // paint over the text.
        if (DefaultDrawing()) {
            PaintText(painter, rect, 2, wordWrap(), rightToLeftReading(column), column.Alignment(),
                      text, 2);
        }
        if (OnDrawColumnCell) OnDrawColumnCell(*this, rect, dataCol, column, state);
    });
    // Rows past the data are filled with the base colour.
    if (!painted) painter.fillRect(rect, paletteColor(*this, QPalette::Base));
}

// Draws a cell's text the way default drawing does, so an OnDrawColumnCell handler can call it.
void TgaCustomDBGrid::DefaultDrawColumnCell(const QRect& rect, int, TgaColumn& column,
                                            TgaGridDrawState) {
    PaintText(Canvas(), rect, 2, wordWrap(), rightToLeftReading(column), column.Alignment(),
              column.DisplayText(), 2);
}

}  // namespace yb
