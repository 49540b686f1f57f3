#include "platform/ui/MessageBox.h"

#include "platform/ui/ModalHook.h"
#include "platform/ui/Screen.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace yb {
namespace {

TEST(MessageBox, RecorderSeesRequestsAndAnswersFromItsScript) {
    TRecordedMessageBoxes boxes;
    boxes.Answer(IDNO);
    EXPECT_EQ(ShowMessageBox({QStringLiteral("提示"), QStringLiteral("确定？"), TMsgIcon::Question,
                              TMsgButtons::YesNo}),
              IDNO);
    EXPECT_EQ(ShowMessageBox({QStringLiteral("提示"), QStringLiteral("再问"), TMsgIcon::Question,
                              TMsgButtons::YesNo}),
              IDYES)
        << "after the script: the first button";
    EXPECT_EQ(ShowMessageBox({{}, {}, TMsgIcon::Warning, TMsgButtons::OkCancel}), IDOK);
    ASSERT_EQ(boxes.Count(), 3U);
    EXPECT_EQ(boxes.Requests()[0].Text, u"确定？");
    EXPECT_EQ(boxes.Last().Icon, TMsgIcon::Warning);
}

TEST(MessageBox, AShortTextLeavesRoomForTheCaption) {
    const QString caption = QStringLiteral("提示");
    int width = 0;
    int needed = 0;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr) << "the box is open";
        width = box->width();
        // The caption, the title bar's icon and its three buttons of about 30 pixels each.
        needed = box->fontMetrics().horizontalAdvance(caption) + 16 + 3 * 30;
        box->accept();
    });
    ShowMessageBox({caption, QStringLiteral("保存完毕"), TMsgIcon::Information});
    EXPECT_GE(width, needed);
}

// A box shows its text as it stands: a name or a server's answer that looks like markup is
// not taken for it.
TEST(MessageBox, TheTextIsShownAsItStands) {
    const QString text = QStringLiteral("<b>张三</b> &amp; <i>李四</i>");
    QString shown;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr) << "the box is open";
        for (const QLabel* label : box->findChildren<QLabel*>())
            if (label->text() == text && label->textFormat() == Qt::PlainText) shown = text;
        box->accept();
    });
    ShowMessageBox({QStringLiteral("提示"), text, TMsgIcon::Information});
    EXPECT_EQ(shown, text);
}

TEST(MessageBox, ABoxRightAfterAnotherBelongsToTheWindowUnderTheFirst) {
    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window)) << "the window is not active";
    QList<QWidget*> owners;
    const ScopedModalHook closing([&](QDialog& box) {
        owners << box.parentWidget();
        box.accept();
        // The display server gives the focus back some time after the box is gone.
        QApplication::setActiveWindow(nullptr);
    });
    ShowMessageBox({QStringLiteral("系统提示"), QStringLiteral("是否清空？"), TMsgIcon::Question,
                    TMsgButtons::YesNo});
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    ShowMessageBox({QStringLiteral("系统提示"), QStringLiteral("清空成功！")});
    EXPECT_EQ(owners, (QList<QWidget*>{&window, &window}));
}

// A box waits for the user: the program's busy cursor stays off it, and comes back after it.
TEST(MessageBox, ShowsTheArrowOverTheProgramsBusyCursor) {
    const auto shape = [] {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        return cursor ? cursor->shape() : Qt::ArrowCursor;
    };
    const TScreenCursorScope busy(crHourGlass);
    ASSERT_EQ(shape(), Qt::WaitCursor);
    Qt::CursorShape shown = Qt::WaitCursor;
    const ScopedModalHook closing([&](QDialog& box) {
        shown = shape();
        box.accept();
    });
    ShowMessageBox({QStringLiteral("错误"), QStringLiteral("测试失败"), TMsgIcon::Warning});
    EXPECT_EQ(shown, Qt::ArrowCursor);
    EXPECT_EQ(shape(), Qt::WaitCursor);
    EXPECT_EQ(Screen().Cursor(), crHourGlass);
}

}  // namespace
}  // namespace yb
