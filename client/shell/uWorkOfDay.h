#pragma once

// The schedule calendar: one day, one week or one month as a grid of day cells, each
// listing the entries of its day as clickable lines. The control keeps no entries: for
// every range it shows it asks its owner through OnGetCalendarData.
//
//   auto* calendar = new TDvnCalendar(page);
//   calendar->OnGetCalendarData = [](QObject*, TDateTime first, TDateTime last,
//                                    CalendarInfoArray& entries) { ... };
//   calendar->SetWorkType(EMonthWork);
//   ResizeCalendar(*calendar, 700, 500);

#include "client/shell/uWorkOfDayGeometry.h"
#include "platform/ui/Screen.h"
#include "platform/win/DateTime.h"

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QFontMetrics;
class QLabel;
class QMenu;
class QToolButton;

namespace yb {

// One entry; the caller builds them.
struct TCalendarInfo {
    int Id = 0;
    TDateTime Date;  // the day it belongs to; the time of day is not compared
    TDateTime Time;
    QString Caption;
};
using CalendarInfoArray = std::vector<TCalendarInfo>;

class TCustomCalendar;
class TWorkLabel;
class TWorkPanel;
class TWorkPanelLabelLayout;
class TTitleLabel;

using POnGetCalendarData = std::function<void(
    QObject* Sender, TDateTime szBeginDate, TDateTime szEndDate, CalendarInfoArray& ACalendarInfo)>;
// ClickId: the entry's Id, 0 for the overflow line, -1 without an entry under the mouse.
using POnLabelClick = std::function<void(QObject* Sender, int ClickId, TDateTime Date)>;
using POnLabelDbClick = std::function<void(QObject* Sender, int ClickId, TDateTime Date)>;
// X and Y in screen coordinates; LabelControl is the entry under the mouse or none.
using TPanelMouseEvent =
    std::function<void(QObject* Sender, Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X,
                       int Y, TWorkLabel* LabelControl)>;
using TCalendarNotifyEvent = std::function<void(QObject* Sender)>;

// The six spaces of a layout.
class TControlLayout {
public:
    virtual ~TControlLayout() = default;

    int LeftSpace() const { return spaces_.LeftSpace; }
    int TopSpace() const { return spaces_.TopSpace; }
    int RightSpace() const { return spaces_.RightSpace; }
    int BottomSpace() const { return spaces_.BottomSpace; }
    int RowSpace() const { return spaces_.RowSpace; }
    int ColumnSpace() const { return spaces_.ColumnSpace; }
    void SetLeftSpace(int value) { spaces_.LeftSpace = value; }
    void SetTopSpace(int value) { spaces_.TopSpace = value; }
    void SetRightSpace(int value) { spaces_.RightSpace = value; }
    void SetBottomSpace(int value) { spaces_.BottomSpace = value; }
    void SetRowSpace(int value) { spaces_.RowSpace = value; }
    void SetColumnSpace(int value) { spaces_.ColumnSpace = value; }

    const TLayoutSpaces& Spaces() const { return spaces_; }
    void AssignSpaces(const TControlLayout& source) { spaces_ = source.spaces_; }

protected:
    TControlLayout() = default;
    TControlLayout(const TControlLayout&) = default;
    TControlLayout& operator=(const TControlLayout&) = default;

    TLayoutSpaces spaces_;
};

// Places the day cells, which it owns.
class TWorkPanelLayout : public TControlLayout {
public:
    explicit TWorkPanelLayout(TCustomCalendar& calendar);
    ~TWorkPanelLayout() override;
    TWorkPanelLayout(const TWorkPanelLayout&) = delete;
    TWorkPanelLayout& operator=(const TWorkPanelLayout&) = delete;

    // $EDDFD9 as the class library stores colours (blue, green, red).
    static constexpr int kDefaultPanelColor = 15589337;

    QColor PanelColor() const { return panelColor_; }
    void SetPanelColor(const QColor& color);
    int PanelWidth() const { return panelWidth_; }
    int PanelHeight() const { return panelHeight_; }
    void SetPanelSize(int width, int height);
    bool ShowWeekHeader() const { return showWeekHeader_; }
    bool ShowDayNumber() const { return showDayNumber_; }
    void SetShowWeekHeader(bool value) { showWeekHeader_ = value; }
    void SetShowDayNumber(bool value) { showDayNumber_ = value; }
    int TitleHeight() const { return titleHeight_; }
    // Takes the title bar's height and places the cells again.
    void TitleHeightChanged(const TTitleLabel& title);
    int DayCount() const { return dayCount_; }
    void SetDayCount(int value) { dayCount_ = value; }

    int PanelCount() const { return static_cast<int>(panels_.size()); }
    TWorkPanel* Panel(int index) const;

    // Shows and places the first DayCount cells and hides the others.
    void Arrange();
    // The shown cell whose hit rectangle holds the point (calendar coordinates), or none.
    TWorkPanel* PanelAt(QPoint clientPoint) const;
    // Cell size for a control of width x height in the view, then Arrange.
    void Fit(int width, int height, EWorkType view);
    void RelayoutAll();
    TWorkPanel* AddPanel();
    void FreeAll();

private:
    TCustomCalendar& calendar_;
    QColor panelColor_;
    int panelWidth_ = 80;
    int panelHeight_ = 95;
    bool showWeekHeader_ = false;
    bool showDayNumber_ = false;
    int titleHeight_ = 0;
    int dayCount_ = 0;
    std::vector<std::unique_ptr<TWorkPanel>> panels_;
    std::vector<TWorkRect> hitRects_;
};

// Places the entry lines inside a cell.
class TWorkPanelLabelLayout : public TControlLayout {
public:
    explicit TWorkPanelLabelLayout(TWorkPanelLayout& panels);

    int DayLabelHeight() const { return dayLabelHeight_; }
    void SetDayLabelHeight(int value);
    int LineHeight() const { return lineHeight_; }
    // Only a larger height is taken (and the rectangles computed again).
    void SetLineHeight(int value);
    int FitCount() const { return static_cast<int>(rects_.size()); }
    void SetWorkType(EWorkType view);
    void ComputeRects();
    // Lays out entry `index` of a cell; the callback of ForEachListItem.
    bool LayoutLine(std::deque<TWorkLabel>& entries, int index, TWorkLabel& entry);
    TWorkRect LabelRect(int index) const;
    // The metrics LayoutLine measures with while a cell lays out all its lines; without
    // them it asks the entry's panel.
    void SetLineMetrics(const QFontMetrics* metrics);
    // Text widths measured so far while cutting entry texts.
    qint64 WidthMeasurements() const { return widthMeasurements_; }

private:
    TWorkPanelLayout& panels_;
    int dayLabelHeight_ = 13;
    int lineHeight_ = 0;
    std::vector<TWorkRect> rects_;
    const QFontMetrics* lineMetrics_ = nullptr;
    int lineMetricsHeight_ = 0;
    qint64 widthMeasurements_ = 0;
};

// A panel that paints its colour and then hands its painter to the after-paint hook, and
// reports the mouse to its owner.
class TPaintPanel : public QWidget {
public:
    explicit TPaintPanel(QWidget* parent);

    QColor Color() const { return color_; }
    void SetColor(const QColor& color);
    // A selected cell paints the background itself.
    void SetSkipBackground(bool value);

    void Invalidate();
    void InvalidateRect(const TWorkRect& rect);
    // Repaints asked for so far.
    int RepaintRequests() const { return repaintRequests_; }

    std::function<void(TPaintPanel& panel, QPainter& canvas)> OnAfterPaint;
    std::function<void(QMouseEvent& event)> OnMouseDown;
    std::function<void(QMouseEvent& event)> OnMouseUp;
    std::function<void(QMouseEvent& event)> OnClick;
    std::function<void(QMouseEvent& event)> OnDblClick;
    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseLeave;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QColor color_;
    bool skipBackground_ = false;
    bool clicked_ = false;
    int repaintRequests_ = 0;
};

// One entry line: painted on its cell's paint panel and hit-tested by rectangle.
class TWorkLabel {
public:
    TWorkLabel(TWorkPanel& cell, TPaintPanel& panel, const TCalendarInfo& info, TDateTime date);

    TWorkPanel& Cell() const { return cell_; }
    TPaintPanel& PaintPanel() const { return panel_; }
    QString IdText() const { return QString::number(id_); }
    int Id() const { return id_; }
    const QString& Caption() const { return caption_; }
    TDateTime Time() const { return time_; }
    TDateTime Date() const { return date_; }
    const QString& Text() const { return text_; }
    TLineAlignment Alignment() const { return alignment_; }
    int BorderWidth() const { return borderWidth_; }
    QColor Color() const { return color_; }
    bool Visible() const { return visible_; }
    bool Hovered() const { return hovered_; }
    bool Selected() const { return selected_; }
    bool IsOverflow() const { return isOverflow_; }
    TWorkRect GetRect() const { return rect_; }
    // The click id: 0 for the overflow line, else the entry's Id.
    int ClickId() const { return isOverflow_ ? 0 : Id(); }
    // The colour the text is drawn in now.
    QColor TextColor() const;

    void ApplyLayout(const TLineLayout& line);
    void Draw(QPainter& canvas, const QColor& background) const;
    // Hand cursor, hovered, redrawn.
    void Enter();
    void Leave();
    void SetSelectedMark(bool value);
    // Selects the entry and its cell through the calendar.
    void SetSelected(bool value);

private:
    void redraw() const;

    TWorkPanel& cell_;
    TPaintPanel& panel_;
    int id_;
    QString caption_;
    TDateTime time_;
    TDateTime date_;
    QString text_;
    TLineAlignment alignment_ = TLineAlignment::Left;
    TWorkRect rect_;
    int borderWidth_ = 0;
    QColor color_;
    int hoverCursor_ = crHandPoint;
    bool visible_ = false;
    bool hovered_ = false;
    bool selected_ = false;
    bool isOverflow_ = false;
};

// One day cell: the weekday header (row 0 of the week and month views), a paint panel with
// the day number and the entry lines.
class TWorkPanel : public QWidget {
public:
    explicit TWorkPanel(TCustomCalendar& calendar);
    ~TWorkPanel() override;
    TWorkPanel(const TWorkPanel&) = delete;
    TWorkPanel& operator=(const TWorkPanel&) = delete;

    TCustomCalendar& Calendar() const { return calendar_; }
    TPaintPanel* PaintPanel() const { return paintPanel_; }
    TDateTime Date() const { return FromQDate(date_); }
    QDate DayDate() const { return date_; }
    void SetDate(TDateTime date);

    void AddEntry(const TCalendarInfo& info);
    void ClearEntries();
    void RelayoutEntries();
    int EntryCount() const { return static_cast<int>(entries_.size()); }
    TWorkLabel* GetEntry(int index);
    const TWorkLabel* GetEntry(int index) const;

    bool Selected() const { return selected_; }
    void SetSelected(bool value);
    bool NeedsErase() const { return needsErase_; }
    void SetDayLabelHeight(int value);
    void SetLabelLayout(TWorkPanelLabelLayout* layout);

    // The entry under a screen point becomes the hovered one.
    void UpdateHover(QPoint screenPoint);
    // The shown entry whose line holds the screen point, or none.
    TWorkLabel* EntryAt(QPoint screenPoint);
    // A modal window now covers the cell: its hovered entry leaves as if the mouse had left.
    void LeaveHoveredEntry();

    bool HeaderVisible() const { return headerVisible_; }
    void SetHeaderVisible(bool value);
    QString HeaderText() const;
    // In the cell's coordinates.
    QRect HeaderRect() const;
    bool DayNumberVisible() const { return dayNumberVisible_; }
    void SetDayNumberVisible(bool value);
    QString DayNumberText() const;
    QColor DayNumberColor() const { return dayNumberColor_; }
    // In the paint panel's coordinates.
    QRect DayNumberRect() const;

    // Called when Arrange gave the cell another size.
    void SizeChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // `index` as an index of entries_; raises when there is no such entry.
    std::size_t entryIndex(int index) const;
    void placePaintPanel();
    void paintCell(TPaintPanel& panel, QPainter& canvas) const;
    void mouseDown(const QMouseEvent& event);
    void mouseUp(const QMouseEvent& event);
    void mouseEnter();
    void mouseLeave();

    TCustomCalendar& calendar_;
    TPaintPanel* paintPanel_;
    TWorkPanelLabelLayout* labelLayout_ = nullptr;
    QDate date_;
    // A deque: the labels keep their addresses while entries are added, and come in blocks
    // rather than one allocation each (a busy month has thousands).
    std::deque<TWorkLabel> entries_;
    TWorkLabel* hovered_ = nullptr;
    bool selected_ = false;
    bool needsErase_ = false;
    bool headerVisible_ = false;
    bool dayNumberVisible_ = false;
    QColor dayNumberColor_;
};

// The title bar: a left button, the caption and a right button.
class TTitleLabel : public QWidget {
public:
    explicit TTitleLabel(QWidget* parent);

    QToolButton* LeftButton() const { return leftButton_; }
    QToolButton* RightButton() const { return rightButton_; }
    QLabel* CaptionLabel() const { return caption_; }
    QString Caption() const;
    // Shows the text and sizes the bar around it; a new height is reported.
    void SetCaption(const QString& text);

    std::function<void(TTitleLabel& title)> OnHeightChanged;

private:
    QToolButton* leftButton_;
    QLabel* caption_;
    QToolButton* rightButton_;
    int height_ = 0;
};

class TCustomCalendar : public QWidget {
public:
    explicit TCustomCalendar(QWidget* owner = nullptr);
    ~TCustomCalendar() override;
    TCustomCalendar(const TCustomCalendar&) = delete;
    TCustomCalendar& operator=(const TCustomCalendar&) = delete;

    TDateTime WorkDate() const { return FromQDate(workDate_); }
    void SetWorkDate(TDateTime value);
    TDateTime CurrentDate() const { return FromQDate(currentDate_); }
    EWorkType WorkType() const { return workType_; }
    void SetWorkType(EWorkType value);
    bool Active() const { return active_; }
    void SetActive(bool value);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool value);
    int DayLabelHeight() const;
    void SetDayLabelHeight(int value);
    TWorkPanelLabelLayout& LabelsLayOut() const { return *labelsLayout_; }
    void SetLabelsLayOut(const TControlLayout& layout);
    TWorkPanelLayout& WorkPanelLayout() const { return *workPanelLayout_; }
    void SetWorkPanelLayout(const TControlLayout& layout);
    int WorkPanelHeight() const;
    void SetWorkPanelHeight(int value);
    int WorkPanelWidth() const;
    void SetWorkPanelWidth(int value);
    QMenu* PopupMenu() const;
    void SetPopupMenu(QMenu* menu);
    TWorkLabel* SelectedLabel() const { return selectedLabel_; }
    QPixmap TitleLeftBtnGlyph() const;
    void SetTitleLeftBtnGlyph(const QPixmap& glyph);
    QPixmap TitleRightBtnGlyph() const;
    void SetTitleRightBtnGlyph(const QPixmap& glyph);

    POnGetCalendarData OnGetCalendarData;
    POnLabelClick OnLabelClick;
    POnLabelDbClick OnLabelDbClick;
    TPanelMouseEvent OnMouseUp;
    TCalendarNotifyEvent OnNextShedule;
    TCalendarNotifyEvent OnPreShedule;

    // The date of the selected cell, 0 without one.
    TDateTime GetSelectedDate() const;
    // Selects the cell of a shown date.
    void SelectDate(TDateTime date);
    void RefreshData();
    void ShowNext();
    void ShowPrevious();
    TWorkPanel* GetWorkPanel(int index) const;

    TDateTime FirstDate() const { return FromQDate(range_.First); }
    TDateTime LastDate() const { return FromQDate(range_.Last); }
    int DayCount() const { return dayCount_; }
    int PrevDayCount() const { return prevDayCount_; }
    TWorkPanel* SelectedPanel() const { return selectedPanel_; }
    TDateTime HoveredDate() const;
    TWorkLabel* HoveredLabel() const { return hoveredLabel_; }
    int NeededWidth() const { return neededSize().Width; }
    int NeededHeight() const { return neededSize().Height; }
    TTitleLabel& TitleLabel() const { return *title_; }

    // With AutoSize the needed size replaces the width and height; the title is centred
    // again after every change.
    void SetBounds(int left, int top, int width, int height);
    void CenterTitle();

    // From the cells.
    void LabelClick(TWorkPanel& cell, TWorkLabel* entry);
    void LabelDbClick(TWorkPanel& cell, TWorkLabel* entry);
    void PanelMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint screenPoint,
                      TWorkLabel* entry);
    void SetHoveredDate(QDate date) { hoveredDate_ = date; }
    void SetHoveredLabel(TWorkLabel* entry) { hoveredLabel_ = entry; }
    void SetSelection(TWorkPanel* cell, TWorkLabel* entry);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static void hoverProc(void* data);
    void hover();
    void computeRange();
    void updateDayCount();
    void updateTitle();
    void arrange();
    void loadCalendarData();
    void page(bool forward);
    TNeededSize neededSize() const;
    QDate selectedDay() const;
    void selectDay(QDate day);

    std::unique_ptr<TWorkPanelLayout> workPanelLayout_;
    std::unique_ptr<TWorkPanelLabelLayout> labelsLayout_;
    TTitleLabel* title_;
    QDate workDate_;
    QDate currentDate_;
    EWorkType workType_ = EDayWork;
    bool active_ = false;
    bool autoSize_ = false;
    bool destroying_ = false;
    TDateRange range_;
    int dayCount_ = 0;
    int prevDayCount_ = 0;
    TWorkPanel* selectedPanel_ = nullptr;
    TWorkLabel* selectedLabel_ = nullptr;
    QDate hoveredDate_;
    TWorkLabel* hoveredLabel_ = nullptr;
    QPointer<QMenu> popupMenu_;
    // The window the calendar shows in, watched for modal windows that cover it.
    QPointer<QWidget> watchedWindow_;
    bool coveredByModal_ = false;
};

class TDvnCalendar : public TCustomCalendar {
public:
    using TCustomCalendar::TCustomCalendar;
};

// Gives the calendar the size and fits the cells to it (the height with 10 more).
void ResizeCalendar(TCustomCalendar& calendar, int width, int height);
// Moves the selection marks to the entry and its cell.
void SelectCalendarLabel(TCustomCalendar& calendar, TWorkPanel* cell, TWorkLabel* entry);
// The calendar is visible on a form that is the active window, or that is visible with an
// active window among its owners (the walk stops at the first hidden one).
bool IsCalendarActive(const TCustomCalendar& calendar);

}  // namespace yb
