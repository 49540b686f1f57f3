#include "platform/ui/ClassicControls.h"

#include <QDialog>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace yb {
namespace {

// A length limit cuts in UTF-16 units: an emoji across it loses its second half, and the
// first half alone is no character (it is saved as '?').
TEST(ClassicControls, ALimitedLineEditKeepsWholeCharacters) {
    const QString emoji = QString::fromUcs4(U"😀");
    QDialog window;
    auto* limited = new QLineEdit(&window);  // NOLINT: owned by the window
    auto* free = new QLineEdit(&window);     // NOLINT: owned by the window
    limited->setMaxLength(4);
    KeepWholeCharacters(window);
    KeepWholeCharacters(window);  // a second call changes nothing

    limited->insert(u"abc"_qs + emoji);
    EXPECT_EQ(limited->text(), u"abc"_qs);
    limited->setText(u"ab"_qs + emoji);
    EXPECT_EQ(limited->text(), u"ab"_qs + emoji) << "a whole emoji within the limit stays";
    limited->setText(u"a"_qs);
    limited->setCursorPosition(0);
    limited->insert(u"xy"_qs + emoji);
    EXPECT_EQ(limited->text(), u"xya"_qs);
    EXPECT_EQ(limited->cursorPosition(), 2);

    free->setText(u"abc"_qs + emoji);
    EXPECT_EQ(free->text(), u"abc"_qs + emoji);
}

}  // namespace
}  // namespace yb
