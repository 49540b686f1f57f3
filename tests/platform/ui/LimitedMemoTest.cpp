#include "platform/ui/LimitedMemo.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>
#include <QTextCursor>

#include <functional>

#include <gtest/gtest.h>

namespace yb {
namespace {

const QString kEmoji = QString::fromUcs4(U"😀");

void Paste(TLimitedMemo& memo, const QString& text) {
    QApplication::clipboard()->setText(text);
    memo.paste();
}

void Compose(TLimitedMemo& memo, const QString& text) {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(&memo, &commit);
}

void TypeKey(TLimitedMemo& memo, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(&memo, &press);
}

// Each way the user puts text in is held to the limit; what fits goes in, in whole characters,
// and the text already there stays as it is.
TEST(LimitedMemo, EveryInputPathKeepsTheLimitInWholeCharacters) {
    struct TCase {
        const char* Name;
        std::function<void(TLimitedMemo&, const QString&)> Input;
        QString AtTheLimit;  // "abc" + "d😀" with room for two: a key's text goes in whole or not
    };
    const TCase inputs[] = {
        {"paste", Paste, u"abcd"_qs},
        {"input method", Compose, u"abcd"_qs},
        {"key", TypeKey, u"abc"_qs},
    };
    for (const TCase& input : inputs) {
        SCOPED_TRACE(input.Name);
        TLimitedMemo memo;
        memo.SetLimit(5);

        memo.setPlainText(u"abc"_qs);
        memo.moveCursor(QTextCursor::End);
        input.Input(memo, u"d"_qs + kEmoji);
        EXPECT_EQ(memo.toPlainText(), input.AtTheLimit) << "no half of the emoji";

        // Typing at the front of a full memo takes nothing away at its end.
        memo.setPlainText(u"abcde"_qs);
        memo.moveCursor(QTextCursor::Start);
        input.Input(memo, u"X"_qs);
        EXPECT_EQ(memo.toPlainText(), u"abcde"_qs);

        // A selection being replaced makes room.
        QTextCursor cursor = memo.textCursor();
        cursor.setPosition(1);
        cursor.setPosition(3, QTextCursor::KeepAnchor);
        memo.setTextCursor(cursor);
        input.Input(memo, u"XY"_qs);
        EXPECT_EQ(memo.toPlainText(), u"aXYde"_qs);
    }
}

// The limit binds the user, not the program: a longer text loaded stays whole and can be
// shortened, but nothing can be added to it.
TEST(LimitedMemo, TextSetByTheProgramStaysWhole) {
    TLimitedMemo memo;
    memo.SetLimit(5);
    memo.show();
    memo.setPlainText(u"abcdefgh"_qs);
    EXPECT_EQ(memo.toPlainText(), u"abcdefgh"_qs);
    memo.moveCursor(QTextCursor::End);
    QTest::keyClicks(&memo, u"x"_qs);
    Paste(memo, u"y"_qs);
    EXPECT_EQ(memo.toPlainText(), u"abcdefgh"_qs);
    QTest::keyClick(&memo, Qt::Key_Backspace);
    EXPECT_EQ(memo.toPlainText(), u"abcdefg"_qs);

    TLimitedMemo unlimited;
    Paste(unlimited, QString(100, u'z'));
    EXPECT_EQ(unlimited.toPlainText().size(), 100) << "no limit set";
}

}  // namespace
}  // namespace yb
