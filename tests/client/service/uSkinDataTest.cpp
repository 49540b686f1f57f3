#include "client/service/uSkinData.h"

#include "platform/win/SysUtils.h"

#include <QImage>
#include <QStyleOptionSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

#include <gtest/gtest.h>

namespace yb {
namespace {

TEST(Skin, LoadedOnceAndAppliedOnlyAfterInit) {
    QWidget before;
    ApplySkin(before);  // the docked mode: no skin, the system look
    EXPECT_EQ(GetSkinData(), nullptr);
    EXPECT_TRUE(before.styleSheet().isEmpty());

    InitSkin();
    TdmSkinData* data = GetSkinData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->SkinData.Active());
    ASSERT_GE(data->SkinStore.Count(), 2);
    EXPECT_EQ(data->SkinData.StyleSheet(), data->SkinStore.Skin(1));
    EXPECT_NE(data->SkinStore.Skin(1), data->SkinStore.Skin(0));
    CreateSkinData();
    EXPECT_EQ(GetSkinData(), data);

    QWidget form;
    ApplySkin(form);
    EXPECT_EQ(form.styleSheet(), data->SkinStore.Skin(1));
    EXPECT_THROW(data->SkinStore.Skin(2), Exception);
}

class TimeEdit : public QTimeEdit {
public:
    using QTimeEdit::initStyleOption;
};

// Per pixel row of a step button, how many of its pixels are dark (an arrow's strokes).
QList<int> darkPixelsPerRow(TimeEdit& edit, QStyle::SubControl button) {
    QStyleOptionSpinBox option;
    edit.initStyleOption(&option);
    const QRect rect = edit.style()->subControlRect(QStyle::CC_SpinBox, &option, button, &edit);
    const QImage image = edit.grab().toImage();
    QList<int> rows;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        int dark = 0;
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (qGray(image.pixel(x, y)) < 160) ++dark;
        rows << dark;
    }
    return rows;
}

// Whether the rows hold a triangle: three or more rows in a row, each wider than the one
// before, read downwards (pointing up) or upwards (pointing down).
bool holdsTriangle(QList<int> rows, bool pointingUp) {
    if (!pointingUp) std::reverse(rows.begin(), rows.end());
    int growing = 0;
    for (qsizetype i = 1; i < rows.size(); ++i) {
        growing = rows[i - 1] > 0 && rows[i] > rows[i - 1] ? growing + 1 : 0;
        if (growing >= 2) return true;
    }
    return false;
}

TEST(Skin, TimeEditsKeepTheArrowsOfTheirStepButtons) {
    InitSkin();
    QWidget form;
    auto* edit = new TimeEdit;
    (new QVBoxLayout(&form))->addWidget(edit);
    edit->setTime(QTime(12, 0));  // both buttons enabled
    ApplySkin(form);
    form.show();
    const QList<int> up = darkPixelsPerRow(*edit, QStyle::SC_SpinBoxUp);
    const QList<int> down = darkPixelsPerRow(*edit, QStyle::SC_SpinBoxDown);
    EXPECT_TRUE(holdsTriangle(up, true)) << "dark pixels per row: " << testing::PrintToString(up);
    EXPECT_TRUE(holdsTriangle(down, false))
        << "dark pixels per row: " << testing::PrintToString(down);
}

}  // namespace
}  // namespace yb
