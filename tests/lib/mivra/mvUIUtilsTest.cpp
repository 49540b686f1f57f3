/*
 * Tests the shared UI helper that GetUIUtils returns. Every message box it raises is recorded by
 * TRecordedMessageBoxes, which keeps the caption, icon, buttons and text and returns answers
 * queued with Answer. ScopedTitle sets the application title for one scope and restores it
 * afterwards, because the caption rule depends on that title. Further tests cover the nesting busy
 * cursor, the abort and notification exceptions, and the removal of trailing menu accelerators.
 */
#include "lib/mivra/mvUIUtils.h"

#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Screen.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace yb {
namespace {

class ScopedTitle {
public:
    // Saves the current title before overwriting it, so the destructor can restore it even when an
    // expectation fails.
    explicit ScopedTitle(const QString& title) : saved_(Application().Title()) {
        Application().SetTitle(title);
    }
    ~ScopedTitle() { Application().SetTitle(saved_); }

private:
    QString saved_;
};

TEST(mvUIUtils, SharedServiceIsOneObject) {
    // Two calls return the same pointer.
    EXPECT_EQ(GetUIUtils().get(), GetUIUtils().get());
}

TEST(mvUIUtils, CaptionRule) {
    struct Case {
        const char16_t* caption;
        const char16_t* title;
        const char16_t* shown;
    };
    // The caption shown is the given caption if there is one, otherwise the application title,
    // otherwise the fixed default text.
    const Case cases[] = {
        {u"", u"", u"系统提示"}, {u"", u"主程序", u"主程序"}, {u"确认", u"主程序", u"确认"}};
    for (const Case& c : cases) {
        const ScopedTitle title(QString::fromUtf16(c.title));
        // A fresh recorder for each case, so Last() is that case's box.
        TRecordedMessageBoxes boxes;
        GetUIUtils()->Confirm(QString::fromUtf16(c.caption), QStringLiteral("?"));
        EXPECT_EQ(boxes.Last().Caption, QString::fromUtf16(c.shown));
    }
}

TEST(mvUIUtils, IconsButtonsAndResultsPerOperation) {
    const ScopedTitle title(QString{});
    TRecordedMessageBoxes boxes;
    const auto ui = GetUIUtils();

    EXPECT_EQ(ui->ShowInfo(QStringLiteral("i")), IDOK);
    EXPECT_EQ(boxes.Last().Icon, TMsgIcon::Information);
    EXPECT_EQ(boxes.Last().Buttons, TMsgButtons::Ok);

    ui->ShowErrorFmt(QStringLiteral("错误 %d"), {5});
    EXPECT_EQ(boxes.Last().Icon, TMsgIcon::Error);
    EXPECT_EQ(boxes.Last().Text, u"错误 5");

    // Queues the answer that the next box returns.
    boxes.Answer(IDCANCEL);
    EXPECT_EQ(ui->AskYesNoCancel(QStringLiteral("q")), IDCANCEL);
    EXPECT_EQ(boxes.Last().Buttons, TMsgButtons::YesNoCancel);
    EXPECT_EQ(boxes.Last().Icon, TMsgIcon::Question);

    boxes.Answer(IDCANCEL);
    // AskOkCancel turns a Cancel answer into false.
    EXPECT_FALSE(ui->AskOkCancel(QStringLiteral("ok?")));
    EXPECT_EQ(boxes.Last().Icon, TMsgIcon::Warning);
    EXPECT_EQ(boxes.Last().Buttons, TMsgButtons::OkCancel);
    // The title is empty and no caption was given, so the box falls back to the default caption.
    EXPECT_EQ(boxes.Last().Caption, u"系统提示");
}

TEST(mvUIUtils, ConfirmFmtIsTrueOnlyForYes) {
    TRecordedMessageBoxes boxes;
    const auto ui = GetUIUtils();
    boxes.Answer(IDYES);
    // Answers are used in the order they were queued: Yes for the first ConfirmFmt, then No for
    // the second.
    boxes.Answer(IDNO);
    EXPECT_TRUE(ui->ConfirmFmt(QStringLiteral("您确定要保存选中的 %d 条记录？"), {3}));
    EXPECT_EQ(boxes.Last().Text, u"您确定要保存选中的 3 条记录？");
    EXPECT_EQ(boxes.Last().Buttons, TMsgButtons::YesNo);
    EXPECT_FALSE(ui->ConfirmFmt(QStringLiteral("您确定要保存选中的 %d 条记录？"), {3}));
}

TEST(mvUIUtils, AbortsAndNotifications) {
    TRecordedMessageBoxes boxes;
    const auto ui = GetUIUtils();
    // Shows the box first, then throws EAbort.
    EXPECT_THROW(ui->ShowInfoAndAbort(QStringLiteral("已提示")), EAbort);
    EXPECT_EQ(boxes.Last().Text, u"已提示");
    try {
        // The text contains %, which would be read as a format directive if the text were
        // formatted; it must come back unchanged.
        ui->RaiseNotification(QStringLiteral("完成 100% 了"));
        FAIL();
    } catch (const ENotification& e) {
        EXPECT_EQ(e.Message(), u"完成 100% 了") << "the text is not a format";
        EXPECT_STREQ(e.ClassName(), "ENotification");
    }
    // Only the ShowInfoAndAbort box was recorded, so RaiseNotification throws without showing a
    // box.
    EXPECT_EQ(boxes.Count(), 1U);
}

TEST(mvUIUtils, BusyCursorNests) {
    const auto ui = GetUIUtils();
    // Returns the arrow shape when no override cursor is set.
    const auto shape = [] {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c ? c->shape() : Qt::ArrowCursor;
    };
    // Three On calls need three Off calls; the cursor stays busy until the last Off.
    for (int i = 0; i < 3; ++i)
        ui->BusyCursorOn();
    EXPECT_EQ(shape(), Qt::BusyCursor);
    ui->BusyCursorOff();
    ui->BusyCursorOff();
    EXPECT_EQ(shape(), Qt::BusyCursor);
    ui->BusyCursorOff();
    // After the last Off, both the screen cursor and the Qt override cursor are reset.
    EXPECT_EQ(Screen().Cursor(), crDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    Screen().SetCursor(crHourGlass);
    // An Off with no On pending also leaves the nesting count unbroken: the single On below still
    // shows busy, and one Off clears it.
    ui->BusyCursorOff();  // surplus: changes nothing
    EXPECT_EQ(Screen().Cursor(), crHourGlass);
    Screen().SetCursor(crDefault);

    ui->BusyCursorOn();
    EXPECT_EQ(shape(), Qt::BusyCursor);
    ui->BusyCursorOff();
    EXPECT_EQ(Screen().Cursor(), crDefault);
}

TEST(mvUIUtils, StripAcceleratorRemovesOnlyATrailingAccelerator) {
    // Only a trailing (&X) group is removed, and surrounding blanks are trimmed; an ampersand
    // inside a word stays.
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        {u" 打开(&O) ", u"打开"}, {u"保存(&S)", u"保存"}, {u"AB&C", u"AB&C"},
        {u"A&BC", u"A&BC"},       {u"(&X)", u""},         {u" 关闭 ", u"关闭"},
    };
    for (const auto& [text, stripped] : cases) {
        EXPECT_EQ(GetUIUtils()->StripAccelerator(QString::fromUtf16(text)),
                  QString::fromUtf16(stripped));
    }
}

}  // namespace
}  // namespace yb
