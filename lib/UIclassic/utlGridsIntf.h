#pragma once

// The views through which an in-place editor talks to whatever owns it. An editor never holds
// its grid: it asks its view, so the same editors serve every grid, and a detached editor gets
// a null view that answers every question harmlessly.

#include <Qt>

#include <QString>

#include <memory>

class QEvent;
class QWidget;

namespace yb {

class TgaCustomGrid;

class IgaGuiView {
public:
    virtual ~IgaGuiView() = default;
    virtual void DoubleClick() = 0;
    virtual bool Focused() = 0;
    virtual QWidget* Handle() = 0;
    virtual void KeyDown(int& key, Qt::KeyboardModifiers shift) = 0;
    virtual void KeyPress(QChar& key) = 0;
    virtual void KeyUp(int& key, Qt::KeyboardModifiers shift) = 0;
    virtual bool UseRightToLeft() = 0;
    // Delivers an event to the owner's window.
    virtual void WindowProc(QEvent* message) = 0;
};

class IgaGridView : public IgaGuiView {
public:
    virtual bool CanEditorAcceptKey(QChar key) = 0;
    virtual bool CanEditorModify() = 0;
    virtual bool IsAttached() = 0;
    virtual bool MovesWithEditor() = 0;
    virtual int Column() = 0;
    virtual int GetEditorMaxLength() = 0;
    virtual QString GetEditorMask(int column, int row) = 0;
    virtual int GetEditorStyle(int column, int row) = 0;  // 0 simple, 1 ellipsis, 2 pick list
    virtual QString GetEditorText(int column, int row) = 0;
    virtual int Row() = 0;
    virtual void FireKeyDownEvent(int& key, Qt::KeyboardModifiers shift) = 0;
    virtual void SetEditorText(int column, int row, const QString& text) = 0;
    virtual void WriteBack() = 0;
};

using IgaGridViewPtr = std::shared_ptr<IgaGridView>;

// The view of a detached editor: harmless answers, no actions.
class TgaEmptyGridView : public IgaGridView {
public:
    void DoubleClick() override {}
    bool Focused() override { return false; }
    QWidget* Handle() override { return nullptr; }
    void KeyDown(int&, Qt::KeyboardModifiers) override {}
    void KeyPress(QChar&) override {}
    void KeyUp(int&, Qt::KeyboardModifiers) override {}
    bool UseRightToLeft() override { return false; }
    void WindowProc(QEvent*) override {}
    bool CanEditorAcceptKey(QChar) override { return true; }
    bool CanEditorModify() override { return true; }
    bool IsAttached() override { return false; }
    bool MovesWithEditor() override { return false; }
    int Column() override { return 0; }
    int GetEditorMaxLength() override { return -1; }
    QString GetEditorMask(int, int) override { return {}; }
    int GetEditorStyle(int, int) override { return 0; }
    QString GetEditorText(int, int) override { return {}; }
    int Row() override { return 0; }
    void FireKeyDownEvent(int&, Qt::KeyboardModifiers) override {}
    void SetEditorText(int, int, const QString&) override {}
    void WriteBack() override {}
};

// The view of a grid: every operation forwards to it. Once the grid is gone the view answers
// as the null view, so an editor or reader that still holds it reaches nothing freed.
class TgaCustomGridView : public TgaEmptyGridView {
public:
    explicit TgaCustomGridView(TgaCustomGrid& grid) : grid_(&grid) {}

    void DoubleClick() override;
    bool Focused() override;
    QWidget* Handle() override;
    void KeyDown(int& key, Qt::KeyboardModifiers shift) override;
    void KeyPress(QChar& key) override;
    void KeyUp(int& key, Qt::KeyboardModifiers shift) override;
    bool UseRightToLeft() override;
    void WindowProc(QEvent* message) override;
    bool CanEditorAcceptKey(QChar key) override;
    bool CanEditorModify() override;
    bool IsAttached() override { return grid_ != nullptr; }
    bool MovesWithEditor() override;
    int Column() override;
    int GetEditorMaxLength() override;
    QString GetEditorMask(int column, int row) override;
    int GetEditorStyle(int column, int row) override;
    QString GetEditorText(int column, int row) override;
    int Row() override;
    void FireKeyDownEvent(int& key, Qt::KeyboardModifiers shift) override;
    void SetEditorText(int column, int row, const QString& text) override;
    void WriteBack() override;

    // The grid, or null once it is destroyed.
    TgaCustomGrid* Grid() const { return grid_; }
    // Called by the grid as it is destroyed.
    void ReleaseGrid() { grid_ = nullptr; }

private:
    TgaCustomGrid* grid_;
};

}  // namespace yb
