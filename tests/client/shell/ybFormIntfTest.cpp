/*
 * Tests the TYbExceptionForm base window: its default font, how Escape travels out of an embedded
 * page, typing a year into date edits, password echo, and catching exceptions from handlers and
 * event overrides. TRecordedMessageBoxes records message boxes instead of showing them and can
 * queue answers. ScopedHookRecorder collects the messages passed to the hook. The example window
 * TfmExample throws different kinds of exception depending on the amount text, so one test can
 * walk through each way an error is reported.
 */
#include "client/shell/ybFormIntf.h"

#include "ExampleWindow.h"
#include "FormKitTestSupport.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"
#include "support/TimeEditClicks.h"

#include <QDateEdit>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace yb {
namespace {

using test::ScopedHookRecorder;

// The requested family must come first at 9 points. Whatever family the system actually uses must
// support Simplified Chinese, and child controls must inherit the font.
TEST(FormKit, FormFontIsSongTiNinePointWithAnInstalledChineseFallback) {
    TYbExceptionForm form;
    EXPECT_EQ(form.font().families().value(0), u"宋体");
    EXPECT_EQ(form.font().pointSize(), 9);
    // Whatever family stands in can draw Chinese.
    const QString shown = QFontInfo(form.font()).family();
    EXPECT_TRUE(QFontDatabase::writingSystems(shown).contains(QFontDatabase::SimplifiedChinese))
        << shown.toStdString();
    test::TfmExample example;
    EXPECT_EQ(example.btnSave->font().families().value(0), u"宋体") << "controls inherit it";
}

TEST(FormKit, EscapeInAnEmbeddedPageGoesToTheWindowAroundIt) {
    TYbExceptionForm window;
    auto* page = new TYbExceptionForm(&window);  // NOLINT: owned by the window
    // Qt::Widget turns the page into a plain child, like a page embedded in a larger window.
    page->setWindowFlags(Qt::Widget);
    auto* field = new QLineEdit(page);  // NOLINT: owned by the page
    window.show();
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(page->isVisibleTo(&window)) << "the page does not close itself";
    EXPECT_FALSE(window.isVisible()) << "the window takes Escape";
}

// A year typed after a click replaces only the year section: 2026 becomes 2025, and the month and
// day stay.
TEST(FormKit, DateEditsOfAFormTakeAYearTypedAfterAClick) {
    TYbExceptionForm form;
    auto* date = new QDateEdit(QDate(2026, 12, 14), &form);  // NOLINT: owned by the form
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date->resize(160, 24);
    test::ClickAndType(*date, 1, QStringLiteral("2025"));
    EXPECT_EQ(date->date(), QDate(2025, 12, 14));
}

TEST(FormKit, PasswordFieldsShowStars) {
    TYbExceptionForm form;
    auto* password = new QLineEdit(&form);  // NOLINT: owned by the form
    password->setEchoMode(QLineEdit::Password);
    auto* name = new QLineEdit(&form);  // NOLINT: owned by the form
    form.show();
    // Reads the style's password character instead of the displayed text. The plain field must
    // have no style sheet of its own.
    const auto shown = [](QLineEdit* edit) {
        return QChar(
            edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit));
    };
    EXPECT_EQ(shown(password), u'*');
    EXPECT_EQ(name->styleSheet(), QString()) << "other fields keep the window's style";
}

// Walks through each error kind in turn. A kit exception shows a captioned error box. A handler
// fed by a signal gets the signal's argument. A standard exception goes to the hook instead of a
// box. The silent abort reports nothing. Valid input saves, and the window stays open.
TEST(FormKit, HandlerErrorsAreShownOrHookedAndTheWindowGoesOn) {
    TRecordedMessageBoxes boxes;
    ScopedHookRecorder hook;
    test::TfmExample form;
    form.show();

    form.edtAmount->setText(QStringLiteral("12a"));
    form.btnSave->click();
    ASSERT_EQ(boxes.Count(), 1U);
    EXPECT_EQ(boxes.Last().Caption, u"提示");
    EXPECT_EQ(boxes.Last().Text, u"金额必须是数字！");
    EXPECT_EQ(boxes.Last().Icon, TMsgIcon::Error);

    form.edtAmount->setText(QStringLiteral("x"));
    ASSERT_EQ(boxes.Count(), 2U);
    EXPECT_EQ(boxes.Last().Text, u"X");
    EXPECT_EQ(form.LastText, u"x") << "the handler got the signal's argument";

    form.edtAmount->setText(QStringLiteral("std"));
    form.btnSave->click();
    EXPECT_EQ(boxes.Count(), 2U) << "a standard exception is not the kit's to show";
    ASSERT_EQ(hook.Messages.size(), 1U);
    EXPECT_EQ(hook.Messages.front(), u"disk full");

    form.edtAmount->setText(QStringLiteral("abort"));
    form.btnSave->click();
    EXPECT_EQ(boxes.Count(), 2U);
    EXPECT_EQ(hook.Messages.size(), 1U) << "the silent abort shows nothing";

    form.edtAmount->setText(QStringLiteral("0.05"));
    form.btnSave->click();
    EXPECT_EQ(form.Saved, u"0.05");
    EXPECT_TRUE(form.isVisible());
}

TEST(FormKit, EventLoopGoesOnAfterAnErrorInAHandler) {
    TRecordedMessageBoxes boxes;
    test::TfmExample form;
    form.edtAmount->setText(QStringLiteral("bad"));
    int after = 0;
    // The click runs from the dialog's own event loop, which must go on to the next event.
    QTimer::singleShot(0, &form, [&] { form.btnSave->click(); });
    QTimer::singleShot(0, &form, [&] {
        ++after;
        form.accept();
    });
    EXPECT_EQ(ExecModal(form), QDialog::Accepted);
    EXPECT_EQ(after, 1);
    ASSERT_EQ(boxes.Count(), 1U);
    EXPECT_EQ(boxes.Last().Text, u"金额必须是数字！");
}

TEST(FormKit, EventOverrideOfTheExampleAsksBeforeClosing) {
    TRecordedMessageBoxes boxes;
    test::TfmExample form;
    form.show();
    form.edtAmount->setText(QStringLiteral("12"));
    // The queued No makes close ask and then refuse. The second close is expected to succeed.
    boxes.Answer(IDNO);
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(boxes.Count(), 1U);
    EXPECT_EQ(boxes.Last().Text, u"放弃修改吗？");
    EXPECT_EQ(boxes.Last().Caption, u"提示");
    EXPECT_TRUE(form.close()) << "Yes";
    EXPECT_FALSE(form.isVisible());
}

// Throws from showEvent after the base handler runs. A null Error means no throw, which is why the
// test sets an empty but non-null string.
class TThrowingForm : public TYbExceptionForm {
public:
    QString Error;

protected:
    void showEvent(QShowEvent* e) override {
        TYbExceptionForm::showEvent(e);
        if (!Error.isNull()) throw EYbException(Error);
    }
};

TEST(FormKit, ErrorsOfAnEventOverrideAreCaughtByTheForm) {
    TRecordedMessageBoxes boxes;
    TThrowingForm form;
    form.Error = QString(u""_qs);
    form.show();
    ASSERT_EQ(boxes.Count(), 1U);
    // An exception with an empty message shows the generic unknown-exception text, under the same
    // caption.
    EXPECT_EQ(boxes.Last().Text, u"未知异常！");
    EXPECT_EQ(boxes.Last().Caption, u"提示");
}

}  // namespace
}  // namespace yb
