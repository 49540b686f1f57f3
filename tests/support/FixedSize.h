#pragma once

// Whether a window, once shown, offers the window manager no resizing: its minimum and its
// maximum size are the size it shows with.

#include <QSize>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace yb::test {

inline ::testing::AssertionResult ShowsWithAFixedSize(QWidget& window) {
    window.show();
    const QSize size = window.size();
    const auto text = [](QSize s) {
        return QString::number(s.width()) + u'x' + QString::number(s.height());
    };
    if (window.minimumSize() == size && window.maximumSize() == size)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << window.metaObject()->className() << " shown at " << text(size).toStdString()
           << " may be sized from " << text(window.minimumSize()).toStdString() << " to "
           << text(window.maximumSize()).toStdString();
}

}  // namespace yb::test
