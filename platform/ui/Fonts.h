#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace yb {

// The families of a Chinese window font: the family asked for first and, where it is not
// installed, an installed font with simplified Chinese after it, so that the texts still
// show.
QStringList ChineseFontFamilies(const QString& family);

// Gives the widget (and its children) that font at the point size.
void SetChineseFont(QWidget& widget, const QString& family, int pointSize);

}  // namespace yb
