#pragma once

// Scripted input for unattended runs of the host: the steps act on the plug-in's dialogs and
// on the docked menu in the order given, as a person would.
//   fill:<objectName>=<text>   types into a line edit, combo box or memo of the open dialog
//                              (with none open: of the plug-in's main window)
//   cell:<grid>@<col>,<row>=<text>  puts the text into a cell of a string grid of the open
//                              dialog (row 0 is the grid's title row, so rows count from 1)
//   press:<objectName>         clicks a button of the open dialog (or of the main window)
//   menu:<caption>[/<caption>] clicks a docked menu item, or without a docked menu an item
//                              of the plug-in's main window (only while no dialog is open)
//   file:<path>                answers the next file dialog with the path
// When asked to, message boxes are printed and dismissed, and so is any other dialog when no
// step remains or the next is a menu step; a dialog that a pending step acts on stays open,
// a step whose control is disabled waits until it is enabled, and a step waits one tick after
// the open dialog changed.

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class QMenu;
class QWidget;

namespace yb {

struct THostScriptStep {
    enum class TKind { Fill, Cell, Press, Menu, File };
    TKind Kind = TKind::Fill;
    QString Target;  // object name, or the menu path
    QString Value;   // the text of a fill or cell step
    int Col = 0;     // the cell of a cell step
    int Row = 0;
};

// Nothing when the text is no step.
std::optional<THostScriptStep> ParseHostScriptStep(const QString& text);

class THostScript {
public:
    using Printer = std::function<void(const QString&)>;

    THostScript(QList<THostScriptStep> steps, bool closeBoxes, Printer print);

    // The docked menu that menu steps search (none outside mode 2).
    void SetMenu(QMenu* menu) { menu_ = menu; }
    // The host's own window, which is never the plug-in's main window.
    void SetHostWindow(QWidget* window) { hostWindow_ = window; }
    // Saves a picture of each window and dialog of the plug-in, once, when it is first met:
    // <folder>/<objectName>.png.
    void SetScreenshotFolder(const QString& folder) { screenshotFolder_ = folder; }
    // Calls `done` (once) when every step has been taken and no dialog is open, or with
    // false (after printing which step and why) when a step could not be taken within
    // `patienceMs` of the one before.
    void OnFinished(std::function<void(bool)> done, int patienceMs);

private:
    void tick();
    bool apply(const THostScriptStep& step, QWidget* modal);
    QWidget* pluginMainWindow() const;
    // True while a window waits for its picture.
    bool takeScreenshots(QWidget* modal);
    void dismiss(QWidget* modal);
    QString describe(QWidget* modal) const;

    QList<THostScriptStep> steps_;
    bool closeBoxes_;
    Printer print_;
    QMenu* menu_ = nullptr;
    QWidget* hostWindow_ = nullptr;
    QString screenshotFolder_;
    QSet<QString> pictured_;
    std::optional<QString> fileAnswer_;
    bool clickPending_ = false;
    QPointer<QWidget> lastModal_;  // the open dialog at the last tick
    std::function<void(bool)> done_;
    int patienceMs_ = 0;
    QElapsedTimer sinceStep_;
    QTimer timer_;
};

}  // namespace yb
