#pragma once

// Driving the tree pickers (goods, employees) inside their modal loop: rows by mouse and
// keys, and what the grid shows.

#include "client/messaging/send/uSmsSelGoods.h"

#include <QMouseEvent>
#include <QTest>

namespace yb::test {

// The dataset row (0-based) whose Name is name, -1 when none; the cursor stays.
inline int TreeRowOf(TfrmSmsTreePicker& form, const QString& name) {
    TClientDataSet& data = form.Data();
    const int recNo = data.RecNo();
    int found = -1;
    data.DisableControls();
    int row = 0;
    for (data.First(); !data.Eof() && found < 0; data.Next(), ++row)
        if (data.FieldByName(u"Name").AsString() == name) found = row;
    data.SetRecNo(recNo);
    data.EnableControls();
    return found;
}

// Click on the name cell of the row, so that it becomes the current one.
inline QPoint TreeCell(TfrmSmsTreePicker& form, const QString& name) {
    const int row = TreeRowOf(form, name);
    if (row < 0) throw std::runtime_error("no row " + name.toStdString());
    TSMSDbGrid& grid = *form.Grid();
    return grid.GetCellRect(grid.IndicatorOffset() + 1, grid.TitleRowCount() + row).center();
}

// The grid takes a click only with the input focus: its window is made the active one.
inline void TreeMouse(TfrmSmsTreePicker& form, QEvent::Type type, QPoint at) {
    QApplication::setActiveWindow(&form);
    QWidget* viewport = form.Grid()->viewport();
    QMouseEvent event(type, QPointF(at), QPointF(viewport->mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &event);
}

inline void ClickTreeRow(TfrmSmsTreePicker& form, const QString& name) {
    const QPoint at = TreeCell(form, name);
    TreeMouse(form, QEvent::MouseButtonPress, at);
    TreeMouse(form, QEvent::MouseButtonRelease, at);
}

inline void DoubleClickTreeRow(TfrmSmsTreePicker& form, const QString& name) {
    const QPoint at = TreeCell(form, name);
    TreeMouse(form, QEvent::MouseButtonPress, at);
    TreeMouse(form, QEvent::MouseButtonRelease, at);
    TreeMouse(form, QEvent::MouseButtonDblClick, at);
    TreeMouse(form, QEvent::MouseButtonRelease, at);
}

inline void EnterOnTreeRow(TfrmSmsTreePicker& form, const QString& name) {
    ClickTreeRow(form, name);
    QTest::keyClick(form.Grid(), Qt::Key_Return);
}

// The level's names in grid order; the cursor stays.
inline QStringList TreeNames(TfrmSmsTreePicker& form) {
    QStringList names;
    TClientDataSet& data = form.Data();
    const int recNo = data.RecNo();
    data.DisableControls();
    for (data.First(); !data.Eof(); data.Next())
        names << data.FieldByName(u"Name").AsString();
    data.SetRecNo(recNo);
    data.EnableControls();
    return names;
}

// The indicator texts of the rows in view, as a paint of the grid makes them.
inline QStringList TreeIndicators(TfrmSmsTreePicker& form) {
    TSMSDbGrid& grid = *form.Grid();
    QStringList texts;
    const auto handler = grid.OnGetDisplayLineText;
    grid.OnGetDisplayLineText = [&](TgaCustomDBGrid& g, QString& text) {
        handler(g, text);
        texts << text;
    };
    grid.viewport()->grab();
    grid.OnGetDisplayLineText = handler;
    return texts;
}

}  // namespace yb::test
