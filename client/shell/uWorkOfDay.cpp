/*
 * Implements a calendar widget whose days are cells (TWorkPanel) laid out by a TWorkPanelLayout.
 * One TWorkPanelLabelLayout, shared by every cell, computes the rects of the entry lines. Each
 * cell hosts a TPaintPanel that paints its background and passes mouse events back through
 * callbacks, and it holds the day's entries (TWorkLabel) in a deque. A change of date, view or
 * page runs computeRange, updateDayCount, updateTitle, arrange and loadCalendarData, the last of
 * which clears the cells, dates them, asks OnGetCalendarData for entries and gives each entry to
 * its day's cell. The calendar keeps the selected cell, the selected entry and the hovered entry
 * as raw pointers, which cells clear before their entries go, and it polls hover from an idle
 * procedure registered with the windows manager.
 */
#include "client/shell/uWorkOfDay.h"

#include "client/shell/uMbcsUtils.h"
#include "client/shell/uWindowsManager.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/Screen.h"
#include "platform/win/Clock.h"
#include "platform/win/Finally.h"
#include "platform/win/SysUtils.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QToolButton>

#include <algorithm>
#include <optional>

namespace yb {

namespace {

// The low byte is red, the next green and the third blue, so 0x0000FF gives (255, 0, 0) and
// 0xFF0000 gives (0, 0, 255); anything above the third byte is dropped.
QColor colorFromBgr(int value) {
    return {value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF};
}

// TWorkRect keeps edges while QRect takes a size, so the width and height come from the
// TWorkRect's own Width and Height.
QRect toQRect(const TWorkRect& rect) {
    return {rect.Left, rect.Top, rect.Width(), rect.Height()};
}

// Every alignment is centred vertically; any value other than Right or Center is drawn left
// aligned.
Qt::Alignment toQtAlignment(TLineAlignment alignment) {
    switch (alignment) {
        case TLineAlignment::Right:
            return Qt::AlignRight | Qt::AlignVCenter;
        case TLineAlignment::Center:
            return Qt::AlignHCenter | Qt::AlignVCenter;
        default:
            return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

}  // namespace

// ---- TWorkPanelLayout ----

TWorkPanelLayout::TWorkPanelLayout(TCustomCalendar& calendar)
    : calendar_(calendar), panelColor_(colorFromBgr(kDefaultPanelColor)) {
    // The default cell spacing, replaced by AssignSpaces; it is passed whole to CellPlace and
    // FitCellSize, and the calendar reads it again through Spaces.
    spaces_ = {5, 5, 5, 5, 2, 2};
}

TWorkPanelLayout::~TWorkPanelLayout() = default;

// The color is stored for cells that AddPanel or Arrange paint later, and it is pushed into the
// existing paint panels, each of which repaints only when its color really changes.
void TWorkPanelLayout::SetPanelColor(const QColor& color) {
    panelColor_ = color;
    for (const auto& panel : panels_)
        panel->PaintPanel()->SetColor(color);
}

// The line rects depend on the cell size, so they are recomputed here, but the cells are not
// moved: callers such as SetWorkPanelHeight call Arrange afterwards.
void TWorkPanelLayout::SetPanelSize(int width, int height) {
    panelWidth_ = width;
    panelHeight_ = height;
    calendar_.LabelsLayOut().ComputeRects();
}

// The title height goes into every cell's place through CellPlace, so a new height moves all the
// cells.
void TWorkPanelLayout::TitleHeightChanged(const TTitleLabel& title) {
    titleHeight_ = title.height();
    Arrange();
}

// Out of range gives null instead of throwing; selectDay relies on this when a day has no cell.
TWorkPanel* TWorkPanelLayout::Panel(int index) const {
    if (index < 0 || index >= PanelCount()) return nullptr;
    return panels_[static_cast<std::size_t>(index)].get();
}

// Shows the first min(day count, panel count, kMaxCells) cells and hides the rest; with 42 panels
// left from a month view and 7 days in a week view, panels 7 to 41 are hidden but kept for reuse.
void TWorkPanelLayout::Arrange() {
    const int shown = std::min({dayCount_, PanelCount(), kMaxCells});
    // hitRects_ holds exactly one entry per shown cell, so PanelAt never tests a hidden or
    // unplaced cell.
    hitRects_.resize(static_cast<std::size_t>(std::max(0, shown)));
    for (int i = 0; i < shown; ++i) {
        TWorkPanel& panel = *panels_[static_cast<std::size_t>(i)];
        panel.setVisible(true);
        panel.PaintPanel()->SetColor(panelColor_);
        const TCellPlace place =
            CellPlace(i, panelWidth_, panelHeight_, spaces_, titleHeight_, showWeekHeader_);
        const QRect bounds = toQRect(place.Bounds);
        // Measured before setGeometry, which would make the two sizes equal; SizeChanged then runs
        // only for cells whose size really changed.
        const bool sizeChanged = panel.size() != bounds.size();
        panel.SetDayNumberVisible(showDayNumber_);
        panel.SetHeaderVisible(place.Header);
        // A geometry equal to the current one is not set again, to avoid needless move and resize
        // events.
        if (panel.geometry() != bounds) panel.setGeometry(bounds);
        if (sizeChanged) panel.SizeChanged();
        hitRects_[static_cast<std::size_t>(i)] = place.Hit;
    }
    for (int i = std::max(0, shown); i < PanelCount(); ++i)
        panels_[static_cast<std::size_t>(i)]->setVisible(false);
}

// A linear search over the shown cells' hit rects, which CellPlace gives apart from the bounds;
// the point is in calendar coordinates and the first cell that contains it wins.
TWorkPanel* TWorkPanelLayout::PanelAt(QPoint clientPoint) const {
    for (int i = 0; i < static_cast<int>(hitRects_.size()); ++i) {
        TWorkPanel* panel = panels_[static_cast<std::size_t>(i)].get();
        if (!panel->isHidden() &&
            hitRects_[static_cast<std::size_t>(i)].Contains(clientPoint.x(), clientPoint.y()))
            return panel;
    }
    return nullptr;
}

// Derives a cell size from the given area, which recomputes the line rects, then switches the
// entry layout's view, which sets the week header and day number flags, and only then places the
// cells.
void TWorkPanelLayout::Fit(int width, int height, EWorkType view) {
    const TCellSize size = FitCellSize(width, height, view, spaces_);
    SetPanelSize(size.Width, size.Height);
    calendar_.LabelsLayOut().SetWorkType(view);
    Arrange();
}

void TWorkPanelLayout::RelayoutAll() {
    for (const auto& panel : panels_)
        panel->RelayoutEntries();
}

// A new cell stays hidden until Arrange shows it; it starts with the current size, color and
// shared line layout. panels_ owns it although its Qt parent is the calendar.
TWorkPanel* TWorkPanelLayout::AddPanel() {
    auto panel = std::make_unique<TWorkPanel>(calendar_);
    panel->setVisible(false);
    panel->resize(panelWidth_, panelHeight_);
    panel->PaintPanel()->SetColor(panelColor_);
    panel->SetLabelLayout(&calendar_.LabelsLayOut());
    panels_.push_back(std::move(panel));
    return panels_.back().get();
}

void TWorkPanelLayout::FreeAll() {
    // The hit rects go first, so PanelAt finds no index into a vector of freed cells.
    hitRects_.clear();
    panels_.clear();
}

// ---- TWorkPanelLabelLayout ----

TWorkPanelLabelLayout::TWorkPanelLabelLayout(TWorkPanelLayout& panels) : panels_(panels) {
    // The default spacing of the entry lines inside a cell, replaced by AssignSpaces and passed
    // whole to ComputeLineRects.
    spaces_ = {5, 5, 5, 5, 1, 0};
}

void TWorkPanelLabelLayout::SetDayLabelHeight(int value) {
    dayLabelHeight_ = value;
    ComputeRects();
}

void TWorkPanelLabelLayout::SetLineHeight(int value) {
    // The line height only grows: after 14, a call with 12 or 0 changes nothing, so it stays the
    // tallest font height seen.
    if (value <= lineHeight_) return;
    lineHeight_ = value;
    ComputeRects();
}

// Only the week and month views show the weekday header and the day number; every other view hides
// both.
void TWorkPanelLabelLayout::SetWorkType(EWorkType view) {
    const bool grid = view == EWeekWork || view == EMonthWork;
    panels_.SetShowWeekHeader(grid);
    panels_.SetShowDayNumber(grid);
    ComputeRects();
}

void TWorkPanelLabelLayout::ComputeRects() {
    // No rects are computed until a positive line height is known, so the earlier rects stand
    // until then.
    if (lineHeight_ <= 0) return;
    rects_ = ComputeLineRects(spaces_, dayLabelHeight_, panels_.ShowDayNumber(), lineHeight_,
                              panels_.PanelWidth(), panels_.PanelHeight());
}

// Places one entry by its index. RelayoutEntries lends one set of metrics for the whole pass;
// without it, the entry's paint panel font is measured for this entry alone.
bool TWorkPanelLabelLayout::LayoutLine(std::deque<TWorkLabel>& /*entries*/, int index,
                                       TWorkLabel& entry) {
    std::optional<QFontMetrics> own;
    if (!lineMetrics_) own.emplace(entry.PaintPanel().font());
    const QFontMetrics& metrics = lineMetrics_ ? *lineMetrics_ : *own;
    // Raising the line height first may recompute rects_, so the index is checked against rects
    // that already fit the tallest font.
    SetLineHeight(lineMetrics_ ? lineMetricsHeight_ : metrics.height());
    // An index with no line gets a default layout; ApplyLayout reads its Visible flag, so the
    // entry is hidden and keeps its old rect and text.
    if (index >= FitCount()) {
        entry.ApplyLayout({});
        return true;
    }
    entry.ApplyLayout(LayoutLineText(entry.Caption(), index, rects_, panels_.PanelWidth(),
                                     LeftSpace(), RightSpace(), entry.BorderWidth(),
                                     [&](const QString& text) {
                                         // Counts every width measurement that LayoutLineText asks
                                         // for.
                                         ++widthMeasurements_;
                                         return metrics.horizontalAdvance(text);
                                     }));
    return true;
}

// The metrics are borrowed, not owned; the caller has to set null again before they go out of
// scope, as RelayoutEntries does through a scope guard.
void TWorkPanelLabelLayout::SetLineMetrics(const QFontMetrics* metrics) {
    lineMetrics_ = metrics;
    lineMetricsHeight_ = metrics ? metrics->height() : 0;
}

TWorkRect TWorkPanelLabelLayout::LabelRect(int index) const {
    // Throws instead of clamping; paintCell only asks for indices below FitCount.
    if (index < 0 || index >= FitCount())
        throw Exception(QStringLiteral("out of range for getting labelrect"));
    return rects_[static_cast<std::size_t>(index)];
}

// ---- TPaintPanel ----

TPaintPanel::TPaintPanel(QWidget* parent) : QWidget(parent) {
    // Qt does not erase the panel before paintEvent; paintEvent fills it itself, or paintCell does
    // for a selected cell when skipBackground_ is set.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TPaintPanel::SetColor(const QColor& color) {
    // An equal color neither stores nor repaints.
    if (color == color_) return;
    color_ = color;
    Invalidate();
}

void TPaintPanel::SetSkipBackground(bool value) {
    skipBackground_ = value;
}

void TPaintPanel::Invalidate() {
    // repaintRequests_ counts every repaint asked for, whole or partial.
    ++repaintRequests_;
    update();
}

void TPaintPanel::InvalidateRect(const TWorkRect& rect) {
    ++repaintRequests_;
    // One pixel more above and below: the line's background is painted that large.
    update(QRect(rect.Left, rect.Top - 1, rect.Width() + 1, rect.Height() + 3));
}

void TPaintPanel::paintEvent(QPaintEvent* /*event*/) {
    RunGuarded([&] {
        QPainter canvas(this);
        // The background goes first and OnAfterPaint draws the entries and the day number over it.
        if (!skipBackground_) canvas.fillRect(rect(), color_);
        if (OnAfterPaint) OnAfterPaint(*this, canvas);
    });
}

void TPaintPanel::mousePressEvent(QMouseEvent* event) {
    RunGuarded([&] {
        // A left press is remembered so that the release can tell whether it completes a click.
        if (event->button() == Qt::LeftButton) clicked_ = true;
        if (OnMouseDown) OnMouseDown(*event);
    });
}

void TPaintPanel::mouseReleaseEvent(QMouseEvent* event) {
    RunGuarded([&] {
        // A click is a press and a release of the left button on the panel; the click comes
        // before the release is reported.
        if (event->button() == Qt::LeftButton && clicked_) {
            clicked_ = false;
            // A release outside the panel ends the press without a click.
            if (rect().contains(event->position().toPoint()) && OnClick) OnClick(*event);
        }
        if (OnMouseUp) OnMouseUp(*event);
    });
}

void TPaintPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    RunGuarded([&] {
        // The second press of a double click makes no click of its own.
        clicked_ = false;
        if (OnMouseDown) OnMouseDown(*event);
        // Only a left double click reaches OnDblClick, while OnMouseDown sees every button.
        if (event->button() == Qt::LeftButton && OnDblClick) OnDblClick(*event);
    });
}

void TPaintPanel::enterEvent(QEnterEvent* /*event*/) {
    RunGuarded([&] {
        if (OnMouseEnter) OnMouseEnter();
    });
}

void TPaintPanel::leaveEvent(QEvent* /*event*/) {
    RunGuarded([&] {
        if (OnMouseLeave) OnMouseLeave();
    });
}

// ---- TWorkLabel ----

TWorkLabel::TWorkLabel(TWorkPanel& cell, TPaintPanel& panel, const TCalendarInfo& info,
                       TDateTime date)
    : cell_(cell),
      panel_(panel),
      id_(info.Id),
      caption_(info.Caption),
      time_(info.Time),
      date_(date) {}

// A hovered entry is drawn blue and any other black.
QColor TWorkLabel::TextColor() const {
    return hovered_ ? QColor(Qt::blue) : QColor(Qt::black);
}

// A hidden layout changes only the visible flag; rect, text, alignment and overflow keep their
// last values, so redraw on a hidden entry repaints its old place.
void TWorkLabel::ApplyLayout(const TLineLayout& line) {
    visible_ = line.Visible;
    if (!visible_) return;
    isOverflow_ = line.IsOverflow;
    alignment_ = line.Alignment;
    rect_ = line.Rect;
    text_ = line.Text;
}

// Hidden entries draw nothing. The background is filled one pixel above and below the rect, which
// is the area InvalidateRect repaints.
void TWorkLabel::Draw(QPainter& canvas, const QColor& background) const {
    if (!visible_) return;
    canvas.fillRect(QRect(rect_.Left, rect_.Top - 1, rect_.Width(), rect_.Height() + 2),
                    background);
    const int border = borderWidth_;
    // The text is inset by the border plus one pixel on the left and by the border on top; with a
    // border of 1 and a rect from 10 to 110 the text starts at 12 and is 98 wide.
    const QRect textRect(rect_.Left + border + 1, rect_.Top + border, rect_.Width() - (border + 1),
                         rect_.Height());
    // Unselected entries are underlined and the selected one is not; the font is touched only when
    // its underline is wrong, and paintCell restores it after the last entry.
    if (canvas.font().underline() == selected_) {
        QFont font = canvas.font();
        font.setUnderline(!selected_);
        canvas.setFont(font);
    }
    canvas.setPen(TextColor());
    canvas.drawText(textRect, static_cast<int>(toQtAlignment(alignment_) | Qt::TextSingleLine),
                    text_);
    // The selected entry gets a blue frame as wide as the border, inside its rect.
    if (selected_) {
        canvas.setPen(QPen(Qt::blue, border));
        canvas.setBrush(Qt::NoBrush);
        canvas.drawRect(QRect(rect_.Left, rect_.Top, rect_.Width() - 1, rect_.Height() - 1));
    }
}

// Only the entry's own rect, grown as InvalidateRect does, is repainted, not the whole cell.
void TWorkLabel::redraw() const {
    panel_.InvalidateRect(rect_);
}

void TWorkLabel::Enter() {
    Screen().SetCursor(hoverCursor_);
    hovered_ = true;
    redraw();
}

void TWorkLabel::Leave() {
    Screen().SetCursor(crDefault);
    hovered_ = false;
    redraw();
}

void TWorkLabel::SetSelectedMark(bool value) {
    if (value == selected_) return;
    selected_ = value;
    redraw();
}

void TWorkLabel::SetSelected(bool value) {
    // A change goes through SelectCalendarLabel with this entry and its cell, so the calendar's
    // selection pointers and the marks of the old selection stay in step.
    if (value != selected_) SelectCalendarLabel(cell_.Calendar(), &cell_, this);
}

// ---- TWorkPanel ----

TWorkPanel::TWorkPanel(TCustomCalendar& calendar)
    : QWidget(&calendar),
      calendar_(calendar),
      paintPanel_(new TPaintPanel(this)),
      dayNumberColor_(Qt::red) {
    // The paint panel is a Qt child of the cell; its callbacks call back into this cell, and the
    // click handlers look the entry up by screen position, passing null when the point is on no
    // entry.
    paintPanel_->OnAfterPaint = [this](TPaintPanel& panel, QPainter& canvas) {
        paintCell(panel, canvas);
    };
    paintPanel_->OnMouseDown = [this](QMouseEvent& e) { mouseDown(e); };
    paintPanel_->OnMouseUp = [this](QMouseEvent& e) { mouseUp(e); };
    paintPanel_->OnClick = [this](QMouseEvent& e) {
        calendar_.LabelClick(*this, EntryAt(e.globalPosition().toPoint()));
    };
    paintPanel_->OnDblClick = [this](QMouseEvent& e) {
        calendar_.LabelDbClick(*this, EntryAt(e.globalPosition().toPoint()));
    };
    paintPanel_->OnMouseEnter = [this] { mouseEnter(); };
    paintPanel_->OnMouseLeave = [this] { mouseLeave(); };
}

TWorkPanel::~TWorkPanel() {
    // Clears the calendar's hovered and selected pointers that point into this cell before the
    // entries are destroyed.
    ClearEntries();
}

void TWorkPanel::SetDate(TDateTime date) {
    date_ = ToQDate(DateOf(date));
    // The other months' days of the month view are black.
    const QDate current = ToQDate(calendar_.CurrentDate());
    const bool otherMonth = calendar_.WorkType() == EMonthWork &&
                            (date_.month() != current.month() || date_.year() != current.year());
    dayNumberColor_ = otherMonth ? QColor(Qt::black) : QColor(Qt::red);
    update();
}

void TWorkPanel::AddEntry(const TCalendarInfo& info) {
    // A deque keeps the addresses of earlier entries on emplace_back, so hovered_ and the
    // calendar's pointers stay valid; the new entry stays unplaced until RelayoutEntries.
    entries_.emplace_back(*this, *paintPanel_, info, Date());
}

void TWorkPanel::ClearEntries() {
    // The next paint fills the lines left over from the old entries.
    needsErase_ = true;
    // The calendar forgets the entries that go.
    if (const TWorkLabel* entry = calendar_.HoveredLabel(); entry && &entry->Cell() == this)
        calendar_.SetHoveredLabel(nullptr);
    if (const TWorkLabel* entry = calendar_.SelectedLabel(); entry && &entry->Cell() == this)
        calendar_.SetSelection(calendar_.SelectedPanel(), nullptr);
    hovered_ = nullptr;
    entries_.clear();
}

// Measures the paint panel font once and lends it to the shared layout for every entry; the guard
// takes it back even when a layout step throws. Without a layout the entries keep their places,
// but the panel still repaints.
void TWorkPanel::RelayoutEntries() {
    if (labelLayout_) {
        const QFontMetrics metrics = paintPanel_->fontMetrics();
        labelLayout_->SetLineMetrics(&metrics);
        const auto done = qScopeGuard([this] { labelLayout_->SetLineMetrics(nullptr); });
        ForEachListItem(
            entries_,
            [](TWorkPanelLabelLayout* layout, auto& list, int index, auto& entry) {
                return layout->LayoutLine(list, index, entry);
            },
            labelLayout_);
    }
    paintPanel_->Invalidate();
}

TWorkLabel* TWorkPanel::GetEntry(int index) {
    return &entries_[entryIndex(index)];
}

const TWorkLabel* TWorkPanel::GetEntry(int index) const {
    return &entries_[entryIndex(index)];
}

// Every GetEntry goes through this check, so a bad index throws instead of touching the deque.
std::size_t TWorkPanel::entryIndex(int index) const {
    if (index < 0 || index >= EntryCount())
        throw Exception(QStringLiteral("Out of range on get worklabel"));
    return static_cast<std::size_t>(index);
}

void TWorkPanel::SetSelected(bool value) {
    if (value == selected_) return;
    selected_ = value;
    // A selected cell's TPaintPanel skips its own fill because paintCell fills the background and
    // draws the frame.
    paintPanel_->SetSkipBackground(value);
    paintPanel_->Invalidate();
}

void TWorkPanel::SetDayLabelHeight(int /*value*/) {
    // The height is the entry layout's; the number's place and the lines follow it.
    RelayoutEntries();
}

// The layout is borrowed from the calendar, which owns it and frees it after all the cells.
void TWorkPanel::SetLabelLayout(TWorkPanelLabelLayout* layout) {
    labelLayout_ = layout;
}

// The hovered date is set on every call. The same entry as before only sets the calendar's hovered
// label again, since ClearEntries or mouseLeave may have cleared it; a different one leaves the
// old entry and enters the new one.
void TWorkPanel::UpdateHover(QPoint screenPoint) {
    calendar_.SetHoveredDate(date_);
    TWorkLabel* entry = EntryAt(screenPoint);
    if (entry == hovered_) {
        if (entry) calendar_.SetHoveredLabel(entry);
        return;
    }
    if (hovered_) hovered_->Leave();
    hovered_ = entry;
    if (entry) entry->Enter();
    calendar_.SetHoveredLabel(entry);
}

void TWorkPanel::LeaveHoveredEntry() {
    // Does nothing unless an entry is hovered; mouseLeave then also clears the hovered date and
    // resets the cursor.
    if (hovered_) mouseLeave();
}

TWorkLabel* TWorkPanel::EntryAt(QPoint screenPoint) {
    // Screen coordinates are mapped into the paint panel, where the entry rects live; the first
    // visible entry that contains the point wins.
    const QPoint point = paintPanel_->mapFromGlobal(screenPoint);
    for (TWorkLabel& entry : entries_) {
        if (entry.Visible() && entry.GetRect().Contains(point.x(), point.y())) return &entry;
    }
    return nullptr;
}

void TWorkPanel::SetHeaderVisible(bool value) {
    if (value == headerVisible_) return;
    headerVisible_ = value;
    // The header pushes the paint panel down by kWeekHeaderHeight or lets it take the full height
    // again.
    placePaintPanel();
    update();
}

QString TWorkPanel::HeaderText() const {
    return date_.isValid() ? WeekdayName(date_) : QString();
}

QRect TWorkPanel::HeaderRect() const {
    return headerVisible_ ? QRect(0, 0, width(), kWeekHeaderHeight) : QRect();
}

void TWorkPanel::SetDayNumberVisible(bool value) {
    if (value == dayNumberVisible_) return;
    dayNumberVisible_ = value;
    paintPanel_->Invalidate();
}

QString TWorkPanel::DayNumberText() const {
    return date_.isValid() ? QString::number(date_.day()) : QString();
}

QRect TWorkPanel::DayNumberRect() const {
    if (!labelLayout_) return {};
    // The rect is as wide as the day number's text in the paint panel font and as tall as the
    // layout's day label height, at the layout's left and top spacing.
    return {labelLayout_->LeftSpace(), labelLayout_->TopSpace(),
            paintPanel_->fontMetrics().horizontalAdvance(DayNumberText()),
            labelLayout_->DayLabelHeight()};
}

void TWorkPanel::SizeChanged() {
    // All entries share the paint panel font, so the height is that font's height when any entry
    // has a caption and 0 otherwise, which SetLineHeight ignores.
    placePaintPanel();
    if (!labelLayout_) return;
    int height = 0;
    const QFontMetrics metrics = paintPanel_->fontMetrics();
    for (const TWorkLabel& entry : entries_) {
        if (!entry.Caption().isEmpty()) height = std::max(height, metrics.height());
    }
    labelLayout_->SetLineHeight(height);
    RelayoutEntries();
}

void TWorkPanel::placePaintPanel() {
    const int top = headerVisible_ ? kWeekHeaderHeight : 0;
    // The header strip is at the top; the paint panel takes the rest, and its height is clamped at
    // 0 for a cell shorter than the header.
    const QRect place(0, top, width(), std::max(0, height() - top));
    if (paintPanel_->geometry() != place) paintPanel_->setGeometry(place);
}

void TWorkPanel::paintEvent(QPaintEvent* /*event*/) {
    RunGuarded([&] {
        // The cell itself paints only its header; the rest is covered by the paint panel.
        if (!headerVisible_) return;
        QPainter canvas(this);
        canvas.fillRect(HeaderRect(), paintPanel_->Color());
        canvas.setPen(Qt::black);
        canvas.drawText(HeaderRect(), Qt::AlignCenter | Qt::TextSingleLine, HeaderText());
    });
}

void TWorkPanel::resizeEvent(QResizeEvent* /*event*/) {
    RunGuarded([&] { placePaintPanel(); });
}

void TWorkPanel::paintCell(TPaintPanel& panel, QPainter& canvas) const {
    const QColor color = panel.Color();
    // A selected cell fills its own background, which TPaintPanel skips for it, and draws a
    // one-pixel frame.
    if (selected_) {
        canvas.fillRect(panel.rect(), color);
        canvas.setPen(QPen());
        canvas.drawRect(panel.rect().adjusted(0, 0, -1, -1));
    }
    const QFont font = canvas.font();
    for (const TWorkLabel& entry : entries_)
        entry.Draw(canvas, color);
    // Draw changes the underline, so the painter's font is put back before the day number is
    // drawn.
    canvas.setFont(font);
    if (needsErase_ && labelLayout_) {
        // The lines after the last entry still hold what the cell showed before.
        for (int k = EntryCount(); k < labelLayout_->FitCount(); ++k) {
            TWorkRect line = labelLayout_->LabelRect(k);
            // The erased lines stop 3 pixels above the panel's bottom: with a panel 60 high, a
            // line whose bottom is 70 is cut to 57, and a line left with no height is skipped.
            line.Bottom = std::min(line.Bottom, panel.height() - 3);
            if (line.Height() > 0) canvas.fillRect(toQRect(line), color);
        }
    }
    if (dayNumberVisible_) {
        canvas.setPen(dayNumberColor_);
        canvas.drawText(DayNumberRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                        DayNumberText());
    }
}

void TWorkPanel::mouseDown(const QMouseEvent& event) {
    UpdateHover(event.globalPosition().toPoint());
}

void TWorkPanel::mouseUp(const QMouseEvent& event) {
    const QPoint screenPoint = event.globalPosition().toPoint();
    UpdateHover(screenPoint);
    // The hover is brought up to date first, so the calendar's handler receives the entry under
    // the release point, or null.
    calendar_.PanelMouseUp(event.button(), event.modifiers(), screenPoint, hovered_);
}

void TWorkPanel::mouseEnter() {
    calendar_.SetHoveredDate(date_);
}

void TWorkPanel::mouseLeave() {
    // Leaving the panel clears the hovered date, resets the cursor and drops the hovered entry
    // from both the cell and the calendar.
    calendar_.SetHoveredDate({});
    Screen().SetCursor(crDefault);
    if (hovered_) {
        hovered_->Leave();
        if (calendar_.HoveredLabel() == hovered_) calendar_.SetHoveredLabel(nullptr);
        hovered_ = nullptr;
    }
}

// ---- TTitleLabel ----

namespace {

QToolButton* makeTitleButton(QWidget* parent, const QString& name, const QString& resource) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIcon(QIcon(QPixmap(resource)));
    // An 18 by 18 button with a 9 by 9 picture.
    button->setIconSize(QSize(9, 9));
    button->setGeometry(0, 0, 18, 18);
    // A skin's button padding would leave the small button no room for its picture.
    button->setStyleSheet(QStringLiteral("QToolButton { padding: 0px; }"));
    return button;
}

}  // namespace

TTitleLabel::TTitleLabel(QWidget* parent)
    : QWidget(parent),
      leftButton_(makeTitleButton(this, QStringLiteral("btnLeft"), QStringLiteral(":/LeftBmp"))),
      caption_(new QLabel(this)),
      rightButton_(
          makeTitleButton(this, QStringLiteral("btnRight"), QStringLiteral(":/RightBmp"))) {
    caption_->setObjectName(QStringLiteral("lblCaption"));
    caption_->setFont(QFont(QStringLiteral("新宋体"), 10));
    QPalette palette = caption_->palette();
    palette.setColor(QPalette::WindowText, Qt::blue);
    caption_->setPalette(palette);
    // The left button sits 12 pixels in; SetCaption places the caption and the right button after
    // it.
    leftButton_->move(12, 0);
}

QString TTitleLabel::Caption() const {
    return caption_->text();
}

// With the left button at 12 and 18 wide, the caption starts at 30; a caption 100 wide puts the
// right button at 130 and makes the title 148 wide, and a font 14 high makes it max(18, 14) + 10 =
// 28 high.
void TTitleLabel::SetCaption(const QString& text) {
    caption_->setText(text);
    const QFontMetrics metrics(caption_->font());
    const int captionWidth = metrics.horizontalAdvance(text);
    const int captionHeight = metrics.height();
    const int captionLeft = leftButton_->x() + leftButton_->width();
    caption_->setGeometry(captionLeft, 3, captionWidth, captionHeight);
    rightButton_->move(captionLeft + captionWidth, 0);
    const int newHeight = std::max(leftButton_->height(), captionHeight) + 10;
    resize(captionLeft + captionWidth + rightButton_->width(), newHeight);
    // OnHeightChanged fires only when the height changes, and it moves every cell through
    // TitleHeightChanged.
    if (newHeight != height_) {
        height_ = newHeight;
        if (OnHeightChanged) OnHeightChanged(*this);
    }
}

// ---- TCustomCalendar ----

TCustomCalendar::TCustomCalendar(QWidget* owner)
    : QWidget(owner),
      workPanelLayout_(std::make_unique<TWorkPanelLayout>(*this)),
      labelsLayout_(std::make_unique<TWorkPanelLabelLayout>(*workPanelLayout_)),
      title_(new TTitleLabel(this)) {
    title_->setObjectName(QStringLiteral("TitleLabel"));
    // Set before SetWorkDate below, so the first caption already places the cells under the title.
    title_->OnHeightChanged = [this](TTitleLabel& title) {
        workPanelLayout_->TitleHeightChanged(title);
    };
    connect(title_->LeftButton(), &QToolButton::clicked, this, Guarded([this] { ShowPrevious(); }));
    connect(title_->RightButton(), &QToolButton::clicked, this, Guarded([this] { ShowNext(); }));
    // The calendar itself is the data of its idle procedure; the destructor removes the same pair.
    GetWindowsManager().AddIdleProc(&TCustomCalendar::hoverProc, this);
    labelsLayout_->SetWorkType(workType_);
    SetWorkDate(Date());
    const TNeededSize size = neededSize();
    resize(size.Width, size.Height);
}

TCustomCalendar::~TCustomCalendar() {
    // From here on eventFilter and hover do nothing.
    destroying_ = true;
    GetWindowsManager().RemoveIdleProc(&TCustomCalendar::hoverProc, this);
    // The pointers are cleared before the cells are freed, so ClearEntries in each cell's
    // destructor finds nothing of its own in them; the cells go before the layouts because they
    // point at the line layout.
    selectedLabel_ = nullptr;
    selectedPanel_ = nullptr;
    hoveredLabel_ = nullptr;
    workPanelLayout_->FreeAll();
    labelsLayout_.reset();
    workPanelLayout_.reset();
}

void TCustomCalendar::SetWorkDate(TDateTime value) {
    const QDate day = ToQDate(DateOf(value));
    // Compared with currentDate_, which paging moves, so after paging, setting the work date again
    // reloads even if workDate_ has not changed.
    if (day == currentDate_) return;
    workDate_ = day;
    currentDate_ = day;
    computeRange();
    updateTitle();
    updateDayCount();
    const Finally layOut([this] { arrange(); });  // the cells follow the range, loaded or not
    loadCalendarData();
}

void TCustomCalendar::SetWorkType(EWorkType value) {
    if (value == workType_) return;
    workType_ = value;
    // The line layout is told first, so the header and day number flags are right before the cells
    // are placed.
    labelsLayout_->SetWorkType(value);
    computeRange();
    updateDayCount();
    updateTitle();
    const Finally layOut([this] { arrange(); });  // the cells follow the view, loaded or not
    loadCalendarData();
}

void TCustomCalendar::SetActive(bool value) {
    if (value == active_) return;
    active_ = value;
    // Only a change to active does anything more: the work date becomes today if it was never set,
    // and the data is loaded again.
    if (!value) return;
    if (!workDate_.isValid()) SetWorkDate(Date());
    loadCalendarData();
}

void TCustomCalendar::SetAutoSize(bool value) {
    if (value == autoSize_) return;
    autoSize_ = value;
    // SetBounds replaces the given size with neededSize, so switching auto size on resizes at
    // once.
    if (value) SetBounds(x(), y(), width(), height());
}

int TCustomCalendar::DayLabelHeight() const {
    return labelsLayout_->DayLabelHeight();
}

void TCustomCalendar::SetDayLabelHeight(int value) {
    labelsLayout_->SetDayLabelHeight(value);
    // Each cell only relayouts its entries; the height itself lives in the shared line layout.
    for (int i = 0; i < workPanelLayout_->PanelCount(); ++i)
        workPanelLayout_->Panel(i)->SetDayLabelHeight(value);
}

void TCustomCalendar::SetLabelsLayOut(const TControlLayout& layout) {
    labelsLayout_->AssignSpaces(layout);
    // New spacing moves the lines, so the rects are computed again and every cell places its
    // entries again.
    labelsLayout_->ComputeRects();
    workPanelLayout_->RelayoutAll();
}

void TCustomCalendar::SetWorkPanelLayout(const TControlLayout& layout) {
    workPanelLayout_->AssignSpaces(layout);
    // The cell spacing changes the width of the cells, so the title is centred again.
    workPanelLayout_->Arrange();
    CenterTitle();
}

int TCustomCalendar::WorkPanelHeight() const {
    return workPanelLayout_->PanelHeight();
}

void TCustomCalendar::SetWorkPanelHeight(int value) {
    workPanelLayout_->SetPanelSize(workPanelLayout_->PanelWidth(), value);
    workPanelLayout_->Arrange();
}

int TCustomCalendar::WorkPanelWidth() const {
    return workPanelLayout_->PanelWidth();
}

void TCustomCalendar::SetWorkPanelWidth(int value) {
    workPanelLayout_->SetPanelSize(value, workPanelLayout_->PanelHeight());
    workPanelLayout_->Arrange();
    CenterTitle();
}

QMenu* TCustomCalendar::PopupMenu() const {
    return popupMenu_.data();
}

void TCustomCalendar::SetPopupMenu(QMenu* menu) {
    popupMenu_ = menu;
}

QPixmap TCustomCalendar::TitleLeftBtnGlyph() const {
    return title_->LeftButton()->icon().pixmap(title_->LeftButton()->iconSize());
}

void TCustomCalendar::SetTitleLeftBtnGlyph(const QPixmap& glyph) {
    title_->LeftButton()->setIcon(QIcon(glyph));
}

QPixmap TCustomCalendar::TitleRightBtnGlyph() const {
    return title_->RightButton()->icon().pixmap(title_->RightButton()->iconSize());
}

void TCustomCalendar::SetTitleRightBtnGlyph(const QPixmap& glyph) {
    title_->RightButton()->setIcon(QIcon(glyph));
}

QDate TCustomCalendar::selectedDay() const {
    return selectedPanel_ ? selectedPanel_->DayDate() : QDate();
}

TDateTime TCustomCalendar::GetSelectedDate() const {
    return selectedPanel_ ? selectedPanel_->Date() : TDateTime();
}

TDateTime TCustomCalendar::HoveredDate() const {
    return hoveredDate_.isValid() ? FromQDate(hoveredDate_) : TDateTime();
}

void TCustomCalendar::SelectDate(TDateTime date) {
    selectDay(ToQDate(DateOf(date)));
}

void TCustomCalendar::selectDay(QDate day) {
    // The cell is found by distance from the range start: with the range from 1 May, 3 May is cell
    // 2. A day outside the range, a missing cell or the cell already selected changes nothing.
    if (!day.isValid() || !range_.Contains(day)) return;
    TWorkPanel* cell = workPanelLayout_->Panel(static_cast<int>(range_.First.daysTo(day)));
    if (!cell || cell == selectedPanel_) return;
    // Selecting a day drops the selected entry's mark; the day alone is selected.
    if (selectedLabel_) selectedLabel_->SetSelectedMark(false);
    selectedLabel_ = nullptr;
    if (selectedPanel_) selectedPanel_->SetSelected(false);
    selectedPanel_ = cell;
    cell->SetSelected(true);
}

void TCustomCalendar::SetSelection(TWorkPanel* cell, TWorkLabel* entry) {
    // Only stores the pair; marks are set by the callers, such as SelectCalendarLabel.
    selectedPanel_ = cell;
    selectedLabel_ = entry;
}

void TCustomCalendar::RefreshData() {
    loadCalendarData();
}

void TCustomCalendar::ShowNext() {
    page(true);
}

void TCustomCalendar::ShowPrevious() {
    page(false);
}

void TCustomCalendar::page(bool forward) {
    // The selected day moves by the same step as the view and, after the reload, is clamped to the
    // new range's last day.
    QDate kept = selectedDay();
    currentDate_ = PageDate(workType_, currentDate_, forward);
    if (kept.isValid()) kept = PageDate(workType_, kept, forward);
    computeRange();
    updateDayCount();
    updateTitle();
    arrange();
    // loadCalendarData reselects the old day, which selectDay ignores if it has left the range;
    // the moved day is selected after it.
    loadCalendarData();
    if (kept.isValid()) selectDay(std::min(kept, range_.Last));
    const TCalendarNotifyEvent& notify = forward ? OnNextShedule : OnPreShedule;
    if (notify) notify(this);
}

TWorkPanel* TCustomCalendar::GetWorkPanel(int index) const {
    if (index < 0 || index >= workPanelLayout_->PanelCount())
        throw Exception(QStringLiteral("out of range on get workpanels."));
    return workPanelLayout_->Panel(index);
}

void TCustomCalendar::computeRange() {
    range_ = ComputeRange(workType_, currentDate_);
}

void TCustomCalendar::updateDayCount() {
    prevDayCount_ = dayCount_;
    dayCount_ = range_.DayCount();
    workPanelLayout_->SetDayCount(dayCount_);
    // Cells are only ever added; when a view shows fewer days, Arrange hides the extra cells.
    while (workPanelLayout_->PanelCount() < dayCount_)
        workPanelLayout_->AddPanel();
}

void TCustomCalendar::updateTitle() {
    title_->SetCaption(TitleText(workType_, currentDate_, range_));
    CenterTitle();
}

void TCustomCalendar::CenterTitle() {
    const int cellsWidth =
        CellsWidth(workType_, workPanelLayout_->PanelCount() > 0, workPanelLayout_->PanelWidth(),
                   workPanelLayout_->ColumnSpace());
    // The title is centred over the cells' width, not the calendar's, at the cells' top spacing.
    title_->move(TitleLeft(cellsWidth, title_->width(), workPanelLayout_->LeftSpace(), width()),
                 workPanelLayout_->TopSpace());
}

void TCustomCalendar::arrange() {
    // Views of more than 7 days whose count has not changed keep their cells in place; a view of 7
    // days or fewer is always arranged again.
    if (dayCount_ > 7 && dayCount_ == prevDayCount_) return;
    workPanelLayout_->Arrange();
    if (autoSize_) SetBounds(x(), y(), width(), height());
}

TNeededSize TCustomCalendar::neededSize() const {
    return NeededSize(workType_, dayCount_, workPanelLayout_->PanelWidth(),
                      workPanelLayout_->PanelHeight(), workPanelLayout_->Spaces(), title_->width(),
                      title_->height());
}

void TCustomCalendar::SetBounds(int left, int top, int width, int height) {
    // With auto size the given width and height are ignored and the needed size is used instead.
    if (autoSize_) {
        const TNeededSize size = neededSize();
        width = size.Width;
        height = size.Height;
    }
    // An unchanged geometry is not set again; the title is centred either way.
    if (geometry() != QRect(left, top, width, height)) setGeometry(left, top, width, height);
    CenterTitle();
}

void TCustomCalendar::loadCalendarData() {
    // The selected day is read before the selection is cleared below, so it can be selected again
    // after loading.
    const QDate kept = selectedDay();
    for (int i = 0; i < workPanelLayout_->PanelCount(); ++i) {
        TWorkPanel* panel = workPanelLayout_->Panel(i);
        panel->ClearEntries();
        // Every cell gets a date, the hidden ones past the day count as well.
        panel->SetDate(FromQDate(range_.First.addDays(i)));
    }
    if (selectedLabel_) selectedLabel_->SetSelectedMark(false);
    if (selectedPanel_) selectedPanel_->SetSelected(false);
    selectedLabel_ = nullptr;
    selectedPanel_ = nullptr;

    CalendarInfoArray entries;
    try {
        if (OnGetCalendarData)
            OnGetCalendarData(this, FromQDate(range_.First), FromQDate(range_.Last), entries);
    } catch (...) {
        // When the handler throws, the selection is lost and the cells are shown empty before the
        // exception goes on.
        workPanelLayout_->RelayoutAll();  // the cells show their new, empty days
        throw;
    }
    // Each entry goes to the cell of its day, whatever the order of the array; entries of
    // other days are left out.
    std::vector<QDate> days;
    days.reserve(entries.size());
    for (const TCalendarInfo& entry : entries)
        days.push_back(ToQDate(DateOf(entry.Date)));
    const auto cells = DistributeEntries(days, range_.First, dayCount_);
    // The loop stops at the shorter of the distributed list and the panels.
    for (int i = 0; i < static_cast<int>(cells.size()) && i < workPanelLayout_->PanelCount(); ++i) {
        TWorkPanel* panel = workPanelLayout_->Panel(i);
        for (const int entry : cells[static_cast<std::size_t>(i)])
            panel->AddEntry(entries[static_cast<std::size_t>(entry)]);
    }
    workPanelLayout_->RelayoutAll();
    // Only the day is selected again; no entry is.
    selectDay(kept);
}

void TCustomCalendar::LabelClick(TWorkPanel& cell, TWorkLabel* entry) {
    // A click on empty space in a cell selects the cell and clears the selected entry; the handler
    // then gets -1 as the id.
    SelectCalendarLabel(*this, &cell, entry);
    if (OnLabelClick) OnLabelClick(this, entry ? entry->ClickId() : -1, cell.Date());
}

void TCustomCalendar::LabelDbClick(TWorkPanel& cell, TWorkLabel* entry) {
    // A double click changes no selection; it only reports the entry's id, or -1.
    if (OnLabelDbClick) OnLabelDbClick(this, entry ? entry->ClickId() : -1, cell.Date());
}

void TCustomCalendar::PanelMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift,
                                   QPoint screenPoint, TWorkLabel* entry) {
    if (OnMouseUp) OnMouseUp(this, button, shift, screenPoint.x(), screenPoint.y(), entry);
}

void TCustomCalendar::resizeEvent(QResizeEvent* /*event*/) {
    RunGuarded([&] { CenterTitle(); });
}

void TCustomCalendar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWidget* const form = window();
    // The filter follows the calendar's top-level window and moves when the calendar is shown
    // inside another window; the covered flag starts cleared for the new window.
    if (form == watchedWindow_) return;
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = form;
    coveredByModal_ = false;
    form->installEventFilter(this);
}

// A modal window opened over the calendar (an entry's editor, a box) takes the mouse, but the
// cells under it are not told that the mouse left: the hovered entry leaves then, and no entry
// is hovered until the modal window closes, or its hand cursor would show over that window.
bool TCustomCalendar::eventFilter(QObject* watched, QEvent* event) {
    if (!destroying_ && watched == watchedWindow_) {
        if (event->type() == QEvent::WindowBlocked) {
            coveredByModal_ = true;
            RunGuarded([&] {
                for (int i = 0; i < workPanelLayout_->PanelCount(); ++i)
                    workPanelLayout_->Panel(i)->LeaveHoveredEntry();
            });
        } else if (event->type() == QEvent::WindowUnblocked) {
            coveredByModal_ = false;
        }
    }
    // The filter never consumes an event; the window still sees every one of them.
    return QWidget::eventFilter(watched, event);
}

void TCustomCalendar::contextMenuEvent(QContextMenuEvent* event) {
    RunGuarded([&] {
        if (!popupMenu_) {
            // Without a menu the event is ignored, so a parent widget can handle it.
            event->ignore();
            return;
        }
        popupMenu_->popup(event->globalPos());
    });
}

void TCustomCalendar::hoverProc(void* data) {
    // Adapts the idle chain's plain function pointer to the calendar passed as data.
    RunGuarded([&] { static_cast<TCustomCalendar*>(data)->hover(); });
}

void TCustomCalendar::hover() {
    // Polls the cursor each time the application goes idle, and not while the calendar is being
    // destroyed, is covered by a modal window or sits in a window that is not active.
    if (destroying_ || coveredByModal_ || !IsCalendarActive(*this)) return;
    const QWidget* grabber = QWidget::mouseGrabber();
    // While the calendar or one of its children holds the mouse, a hand cursor goes back to the
    // default one.
    if (grabber && (grabber == this || isAncestorOf(grabber)) && Screen().Cursor() == crHandPoint)
        Screen().SetCursor(crDefault);
    const QPoint screenPoint = Screen().CursorPos();
    // A cursor over no shown cell changes nothing here; the paint panels' leave events drop the
    // hover.
    if (TWorkPanel* cell = workPanelLayout_->PanelAt(mapFromGlobal(screenPoint)))
        cell->UpdateHover(screenPoint);
}

// ---- free functions ----

void ResizeCalendar(TCustomCalendar& calendar, int width, int height) {
    calendar.resize(width, height);
    // The cells are fitted to the new width and to the height plus 10, then the title is centred
    // over them.
    calendar.WorkPanelLayout().Fit(width, height + 10, calendar.WorkType());
    calendar.CenterTitle();
}

void SelectCalendarLabel(TCustomCalendar& calendar, TWorkPanel* cell, TWorkLabel* entry) {
    TWorkLabel* label = calendar.SelectedLabel();
    // Marks move only on a change: clicking another entry of the selected cell moves the entry
    // mark and leaves the cell selected; the calendar then stores the new pair.
    if (entry != label) {
        if (label) label->SetSelectedMark(false);
        if (entry) entry->SetSelectedMark(true);
        label = entry;
    }
    TWorkPanel* panel = calendar.SelectedPanel();
    if (cell != panel) {
        if (panel) panel->SetSelected(false);
        if (cell) cell->SetSelected(true);
        panel = cell;
    }
    calendar.SetSelection(panel, label);
}

bool IsCalendarActive(const TCustomCalendar& calendar) {
    // A hidden calendar, or one that is its own window, never counts as active.
    if (!calendar.isVisible()) return false;
    const QWidget* form = calendar.window();
    if (form == &calendar) return false;
    const QWidget* active = QApplication::activeWindow();
    if (!active) return false;
    if (form == active) return true;
    if (!form->isVisible()) return false;
    // Walks up from the form: each parent is replaced by its window, and the first hidden window
    // ends the walk. A calendar in a dialog whose parent is the active main window counts as
    // active.
    for (const QWidget* owner = form->parentWidget(); owner; owner = owner->parentWidget()) {
        owner = owner->window();
        if (!owner->isVisible()) return false;
        if (owner == active) return true;
    }
    return false;
}

}  // namespace yb
