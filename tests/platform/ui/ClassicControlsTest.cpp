#include "platform/ui/ClassicControls.h"

#include <QApplication>
#include <QClipboard>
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

// A pasted text goes in up to its first line break, wherever it is pasted (a cell copied from
// a spreadsheet ends in one); a text the program sets stays whole, and typing beside its line
// break keeps it.
TEST(ClassicControls, ALineEditTakesAPastedTextUpToItsFirstLineBreak) {
    QDialog window;
    auto* edit = new QLineEdit(&window);  // NOLINT: owned by the window
    KeepOneLine(window);
    KeepOneLine(window);  // a second call changes nothing
    struct Case {
        QString Before;
        int Cursor;
        QString Pasted;
        QString After;
        int CursorAfter;
    };
    const Case cases[] = {
        {u""_qs, 0, u"13912345608\r\n"_qs, u"13912345608"_qs, 11},
        {u"ab"_qs, 1, u"X\r\nY"_qs, u"aXb"_qs, 2},
        {u"ab"_qs, 2, u"\nY"_qs, u"ab"_qs, 2},
        {u"张三"_qs, 2, u"李四\n王五\n"_qs, u"张三李四"_qs, 4},
        {u"aa"_qs, 1, u"a\na"_qs, u"aaa"_qs, 2},
        {u"ab"_qs, 1, u"xy"_qs, u"axyb"_qs, 3},
    };
    for (const Case& c : cases) {
        edit->setText(c.Before);
        edit->setCursorPosition(c.Cursor);
        QGuiApplication::clipboard()->setText(c.Pasted);
        edit->paste();
        EXPECT_EQ(edit->text(), c.After) << c.Pasted.toStdString();
        EXPECT_EQ(edit->cursorPosition(), c.CursorAfter) << c.Pasted.toStdString();
    }
    edit->setText(u"a\r\nb"_qs);
    EXPECT_EQ(edit->text(), u"a\r\nb"_qs);
    edit->end(false);
    edit->insert(u"c"_qs);
    EXPECT_EQ(edit->text(), u"a\r\nbc"_qs);
}

}  // namespace
}  // namespace yb
