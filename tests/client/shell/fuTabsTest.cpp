/*
 * Tests the tabbed dialog TfmTabs and its config variant TfmConfigTabs through TLoggingPage, a
 * page that records every shown/hidden notification into a log shared by all pages. Pages come
 * from factory functions: the first tab's page exists once it is added, the others are made on
 * their first show and then kept, hidden rather than destroyed, until the dialog goes. The logs
 * check the order of notifications: every page hears that the old page is hidden, then every page
 * hears that the new one is shown. The auto-fit tests derive the dialog's size from the page's
 * size plus a fixed frame, while the config tests check that OK saves only the shown page and
 * closes only when saving succeeds.
 */
#include "client/shell/fuConfigTabs.h"
#include "client/shell/fuTabs.h"

#include "FormKitTestSupport.h"
#include "client/service/uSkinData.h"
#include "client/shell/ybUtilsEx.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/Screen.h"

#include <QGuiApplication>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace yb {
namespace {

using test::RaisedMessage;

// A page that writes every tab event it hears into a shared log ("A shown B": page A
// heard that B was shown), and saves by a script.
class TLoggingPage : public TChildTabForm, public IConfigForm {
public:
    // The given size becomes the page's starting size, which the auto-fit tests use to predict the
    // dialog's size.
    TLoggingPage(const QString& name, QStringList* log, QSize size = {400, 300}) : log_(log) {
        setObjectName(name);
        resize(size);
    }

    // Called when the tabs dialog adopts the page, so the handlers are registered only once it
    // belongs to a dialog; each log entry puts this page's name first and the notified page's name
    // last.
    void SetTabForm(ITabForm* tabForm) override {
        TChildTabForm::SetTabForm(tabForm);
        tabForm->RegisterNotifyEvent(
            this, [this](QWidget* form) { note(u"shown", form); }, tnShown);
        tabForm->RegisterNotifyEvent(
            this, [this](QWidget* form) { note(u"hidden", form); }, tnHidden);
    }

    // Counts every call, failed ones included; while SaveError holds a value the call throws
    // EYbException with it.
    void SaveConfig() override {
        ++Saves;
        if (SaveError) throw EYbException(*SaveError);
    }

    int Saves = 0;
    std::optional<QString> SaveError;

private:
    void note(QStringView what, const QWidget* form) {
        log_->append(objectName() + u' ' + what.toString() + u' ' + form->objectName());
    }

    QStringList* log_;
};

// Captures name, log and size by value, so every call of the factory makes a fresh page configured
// the same way.
TChildTabFormClass LoggingPage(const QString& name, QStringList* log, QSize size = {400, 300}) {
    return [=] { return std::make_unique<TLoggingPage>(name, log, size); };
}

// Null while that tab's page has not been made yet.
TLoggingPage* PageOf(const TfmTabs& tabs, int index) {
    return dynamic_cast<TLoggingPage*>(tabs.GetFormInfo(index)->Form());
}

QTabBar* StripOf(const TfmTabs& tabs) {
    // The strip is the tab bar inside tbcTab, found by type since the test has no direct handle to
    // it.
    return tabs.tbcTab->findChild<QTabBar*>();
}

// The created callback fires only for A, so B's factory and callback wait for B's first show; an
// index past the last tab gives a null info.
TEST(Tabs, FirstTabIsShownAtOnceOthersOnDemand) {
    QStringList log;
    QStringList created;
    TfmTabs tabs;
    EXPECT_EQ(tabs.windowTitle(), u"fmTabs");
    tabs.AddTab(u"日程"_qs, LoggingPage(u"A"_qs, &log),
                [&](QWidget* page) { created << page->objectName(); });
    tabs.AddTab(u"提醒"_qs, LoggingPage(u"B"_qs, &log),
                [&](QWidget* page) { created << page->objectName(); });
    tabs.show();
    EXPECT_EQ(created, QStringList{u"A"_qs});
    EXPECT_EQ(tabs.CurrentInfo(), tabs.GetFormInfo(0));
    EXPECT_EQ(tabs.GetFormInfo(1)->Form(), nullptr) << "made on its first show";
    EXPECT_TRUE(PageOf(tabs, 0)->isVisible());
    EXPECT_EQ(PageOf(tabs, 0)->TabForm(), &tabs);
    EXPECT_EQ(log, QStringList{u"A shown A"_qs});
    EXPECT_EQ(StripOf(tabs)->count(), 2);
    EXPECT_EQ(StripOf(tabs)->tabText(1), u"提醒");
    EXPECT_EQ(tabs.GetFormInfo(2), nullptr);
}

// For a switch from A to B the log reads both hidden-A notes, in the order the pages were added,
// then both shown-B notes.
TEST(Tabs, ShowingNotifiesEveryPageAboutThePageHiddenThenShown) {
    QStringList log;
    TfmTabs tabs;
    tabs.AddTab(u"A"_qs, LoggingPage(u"A"_qs, &log));
    tabs.AddTab(u"B"_qs, LoggingPage(u"B"_qs, &log));
    tabs.show();
    log.clear();

    tabs.ShowTab(1);
    EXPECT_EQ(log,
              (QStringList{u"A hidden A"_qs, u"B hidden A"_qs, u"A shown B"_qs, u"B shown B"_qs}));
    EXPECT_FALSE(PageOf(tabs, 0)->isVisible()) << "hidden, not destroyed";
    EXPECT_TRUE(PageOf(tabs, 1)->isVisible());
    EXPECT_EQ(StripOf(tabs)->currentIndex(), 1);
    EXPECT_EQ(tabs.FindFormInfo(PageOf(tabs, 1)), tabs.GetFormInfo(1));

    // Showing the shown tab again neither notifies nor resizes.
    tabs.SetAutoFitChildSize(true);
    // A size auto-fit would never choose, so an unchanged size proves that showing the current tab
    // again returns before fitting.
    tabs.resize(123, 111);
    log.clear();
    tabs.ShowTab(1);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(tabs.size(), QSize(123, 111));

    // NextTab on the last tab wraps to the first.
    tabs.NextTab();
    EXPECT_EQ(tabs.CurrentInfo(), tabs.GetFormInfo(0));
    EXPECT_EQ(StripOf(tabs)->currentIndex(), 0);
    EXPECT_EQ(log,
              (QStringList{u"A hidden B"_qs, u"B hidden B"_qs, u"A shown A"_qs, u"B shown A"_qs}));
}

TEST(Tabs, AClickOnTheStripShowsThatTab) {
    QStringList log;
    TfmTabs tabs;
    tabs.AddTab(u"A"_qs, LoggingPage(u"A"_qs, &log));
    tabs.AddTab(u"B"_qs, LoggingPage(u"B"_qs, &log));
    tabs.show();
    QTabBar* strip = StripOf(tabs);
    // A real click on tab 1's rectangle goes through the strip's own signal to ShowTab.
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(1).center());
    EXPECT_EQ(tabs.CurrentInfo(), tabs.GetFormInfo(1));
    EXPECT_TRUE(PageOf(tabs, 1)->isVisible());
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(0).center());
    EXPECT_EQ(tabs.CurrentInfo(), tabs.GetFormInfo(0));
    EXPECT_TRUE(PageOf(tabs, 0)->isVisible());
    EXPECT_FALSE(PageOf(tabs, 1)->isVisible());
}

// A page that fails to be made leaves the strip on the page still shown, so that a click on
// its tab tries again.
TEST(Tabs, AFailedPageLeavesTheStripOnThePageShown) {
    QStringList log;
    TfmTabs tabs;
    tabs.AddTab(u"A"_qs, LoggingPage(u"A"_qs, &log));
    int attempts = 0;
    // The factory throws only on its first attempt, so the first click fails and the second one
    // makes page B.
    tabs.AddTab(u"B"_qs, [&]() -> std::unique_ptr<TChildTabForm> {
        if (++attempts == 1) throw Exception(u"断开"_qs);
        return std::make_unique<TLoggingPage>(u"B"_qs, &log);
    });
    tabs.show();
    QTabBar* strip = StripOf(tabs);
    {
        // Catches the message raised by the failed factory so that no box blocks the test; the
        // recorder ends with the block.
        const test::ScopedHookRecorder hooked;
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(1).center());
        EXPECT_EQ(hooked.Messages, std::vector<QString>{u"断开"_qs});
    }
    // The strip is moved back to tab 0, so it still agrees with CurrentInfo after the failure.
    EXPECT_EQ(strip->currentIndex(), 0);
    EXPECT_EQ(tabs.CurrentInfo(), tabs.GetFormInfo(0));
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(1).center());
    EXPECT_EQ(strip->currentIndex(), 1);
    EXPECT_EQ(tabs.CurrentInfo(), tabs.GetFormInfo(1));
    EXPECT_TRUE(PageOf(tabs, 1)->isVisible());
}

TEST(Tabs, NextTabWithOneTabKeepsIt) {
    QStringList log;
    TfmTabs tabs;
    tabs.NextTab();  // no tab: nothing
    tabs.AddTab(u"A"_qs, LoggingPage(u"A"_qs, &log));
    log.clear();
    // With one tab NextTab wraps onto the tab already shown, so nothing is notified.
    tabs.NextTab();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(tabs.CurrentInfo(), tabs.GetFormInfo(0));
}

TEST(Tabs, AutoFitTakesThePageSizePlusTheFrameOfTheStrip) {
    struct Case {
        bool stripShown;
        QSize dialog;
    };
    // Frame worked out: page A is 400x300, plus 30x40 with the strip gives 430x340, plus 10x20
    // without it gives 410x320.
    for (const Case& c : {Case{true, {430, 340}}, Case{false, {410, 320}}}) {
        QStringList log;
        TfmTabs tabs;
        tabs.SetAutoFitChildSize(true);
        EXPECT_TRUE(tabs.GetAutoFitChildSize());
        tabs.SetTabsVisible(c.stripShown);
        EXPECT_EQ(tabs.GetTabsVisible(), c.stripShown);
        tabs.move(50, 60);
        tabs.AddTab(u"A"_qs, LoggingPage(u"A"_qs, &log, {400, 300}));
        tabs.AddTab(u"B"_qs, LoggingPage(u"B"_qs, &log, {200, 100}));
        // The size already fits page A before show(), since the first page is made when added.
        EXPECT_EQ(tabs.size(), c.dialog) << "strip shown: " << c.stripShown;
        // Fitting changes only the size; the position set beforehand stays.
        EXPECT_EQ(tabs.pos(), QPoint(50, 60));
        // A page is placed on the strip's control, or on the dialog while the strip is hidden.
        QWidget* expectedParent = c.stripShown ? tabs.tbcTab : static_cast<QWidget*>(&tabs);
        EXPECT_TRUE(expectedParent->isAncestorOf(PageOf(tabs, 0)));
        EXPECT_EQ(tabs.tbcTab->isAncestorOf(PageOf(tabs, 0)), c.stripShown);
        EXPECT_FALSE(PageOf(tabs, 0)->isWindow()) << "borderless inside the dialog";
        tabs.NextTab();
        // Page B is 200x100, 200 smaller than A each way, so the dialog shrinks by exactly that.
        EXPECT_EQ(tabs.size(), c.dialog - QSize(200, 200));
    }
}

TEST(Tabs, AutoFitShrinksAShownDialogBackToASmallerPage) {
    // Pages laid out by a layout have a minimum size; the larger page's must not hold the
    // dialog at its size once the smaller page is back.
    for (const bool stripShown : {false, true}) {
        // The same frames as in the test above: 30x40 with the strip, 10x20 without.
        const QSize frame = stripShown ? QSize(30, 40) : QSize(10, 20);
        QStringList log;
        TfmTabs tabs;
        tabs.SetAutoFitChildSize(true);
        tabs.SetTabsVisible(stripShown);
        tabs.AddTab(u"small"_qs, LoggingPage(u"S"_qs, &log, {300, 200}));
        tabs.AddTab(u"large"_qs, LoggingPage(u"L"_qs, &log, {460, 420}));
        tabs.show();
        // Minimum sizes are set after each page has been shown, as a layout would impose them.
        PageOf(tabs, 0)->setMinimumSize(280, 180);
        tabs.ShowTab(1);
        PageOf(tabs, 1)->setMinimumSize(440, 400);
        tabs.ShowTab(0);
        tabs.ShowTab(1);
        EXPECT_EQ(tabs.size(), QSize(460, 420) + frame) << "strip shown: " << stripShown;
        tabs.ShowTab(0);
        // Back on the small page the dialog is 300x200 plus the frame, e.g. 330x240 with the
        // strip, despite the large page's 440x400 minimum.
        EXPECT_EQ(tabs.size(), QSize(300, 200) + frame) << "strip shown: " << stripShown;
    }
}

// A page as large as the screen: the space added around it must not push the dialog, frame
// included, off the screen.
TEST(Tabs, AutoFitKeepsTheDialogOnTheScreen) {
    // The page is made exactly as large as the primary screen's free area, so adding the frame
    // would overflow it.
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    for (const bool stripShown : {true, false}) {
        QStringList log;
        TfmTabs tabs;
        tabs.SetAutoFitChildSize(true);
        tabs.SetTabsVisible(stripShown);
        tabs.AddTab(u"A"_qs, LoggingPage(u"A"_qs, &log, room.size()));
        tabs.AddTab(u"B"_qs, LoggingPage(u"B"_qs, &log, {200, 100}));
        tabs.show();
        // RoomOnScreen gives the largest size the dialog can take on its screen; the checks hold
        // the fitted size within it and the whole frame within the screen.
        const QSize fits = RoomOnScreen(tabs);
        EXPECT_LE(tabs.width(), fits.width()) << "strip shown: " << stripShown;
        EXPECT_LE(tabs.height(), fits.height()) << "strip shown: " << stripShown;
        EXPECT_TRUE(room.contains(tabs.frameGeometry())) << "strip shown: " << stripShown;
        tabs.NextTab();
        // Once the small page is shown the plain rule applies again: 200x100 plus the frame.
        EXPECT_EQ(tabs.size(), QSize(200, 100) + (stripShown ? QSize(30, 40) : QSize(10, 20)))
            << "a page with room keeps the usual fit";
    }
}

// Auto-fit is off unless set, so adding a page leaves the size given by resize.
TEST(Tabs, WithoutAutoFitTheDialogKeepsItsSize) {
    QStringList log;
    TfmTabs tabs;
    tabs.resize(600, 500);
    tabs.AddTab(u"A"_qs, LoggingPage(u"A"_qs, &log, {400, 300}));
    EXPECT_EQ(tabs.size(), QSize(600, 500));
}

TEST(Tabs, InternalErrors) {
    QStringList log;
    TfmTabs tabs;
    tabs.AddTab(u"A"_qs, LoggingPage(u"A"_qs, &log));
    tabs.AddTab(u"B"_qs, LoggingPage(u"B"_qs, &log));
    // Indices past either end raise the same internal-error message instead of showing anything.
    EXPECT_EQ(RaisedMessage([&] { tabs.ShowTab(2); }), u"内部错误， 引用不存在的标签！");
    EXPECT_EQ(RaisedMessage([&] { tabs.ShowTab(-1); }), u"内部错误， 引用不存在的标签！");

    TLoggingPage stranger(u"S"_qs, &log);
    EXPECT_EQ(RaisedMessage([&] {
                  // The stranger was never added as a tab, so the dialog refuses its registration
                  // and FindFormInfo does not know it.
                  tabs.RegisterNotifyEvent(
                      &stranger, [](QWidget*) {}, 0);
              }),
              u"内部错误：注册非Tab提醒事件！");
    EXPECT_EQ(tabs.FindFormInfo(&stranger), nullptr);

    // A page class whose pages lack IForm: the page made is freed again.
    QPointer<QWidget> made;
    // The widget made here lacks IForm; the QPointer shows that the dialog frees it and leaves tab
    // C's slot empty.
    tabs.AddTab(u"C"_qs, [&] {
        auto page = std::make_unique<TYbExceptionForm>();
        made = page.get();
        return page;
    });
    EXPECT_EQ(RaisedMessage([&] { tabs.ShowTab(2); }), u"内部错误，调用了不存在IForm接口的Form!");
    EXPECT_TRUE(made.isNull());
    EXPECT_EQ(tabs.GetFormInfo(2)->Form(), nullptr);
}

// Switching away and back returns the same page object with its state kept; once the dialog is
// destroyed in the block's end, the page goes with it.
TEST(Tabs, PagesKeepTheirStateAndGoWithTheDialog) {
    QStringList log;
    QPointer<QWidget> first;
    {
        TfmTabs tabs;
        tabs.AddTab(u"A"_qs, LoggingPage(u"A"_qs, &log));
        tabs.AddTab(u"B"_qs, LoggingPage(u"B"_qs, &log));
        first = PageOf(tabs, 0);
        PageOf(tabs, 0)->Saves = 7;
        tabs.ShowTab(1);
        tabs.ShowTab(0);
        EXPECT_EQ(PageOf(tabs, 0), first.data());
        EXPECT_EQ(PageOf(tabs, 0)->Saves, 7);
    }
    EXPECT_TRUE(first.isNull());
}

TEST(Tabs, EscapeInsideAPageClosesTheDialogNotThePage) {
    QStringList log;
    TfmTabs tabs;
    tabs.AddTab(u"A"_qs, LoggingPage(u"A"_qs, &log));
    tabs.show();
    // Escape sent to the page closes the whole dialog, while the page itself is not hidden on its
    // own.
    QTest::keyClick(PageOf(tabs, 0), Qt::Key_Escape);
    EXPECT_FALSE(tabs.isVisible());
    EXPECT_FALSE(PageOf(tabs, 0)->isHidden());
}

TEST(Tabs, PagesTakeTheSkinWhenTheyAreMade) {
    // The skin module lives until the process ends; nothing here depends on its look.
    CreateSkinData();
    ASSERT_NE(GetSkinData(), nullptr);
    ASSERT_FALSE(GetSkinData()->SkinData.StyleSheet().isEmpty());
    QStringList log;
    TfmTabs tabs;
    tabs.AddTab(u"A"_qs, LoggingPage(u"A"_qs, &log));
    EXPECT_EQ(PageOf(tabs, 0)->styleSheet(), GetSkinData()->SkinData.StyleSheet());
}

// The first OK throws from SaveConfig and leaves the dialog open with one error box; the second
// succeeds and accepts, so page 1 counts two saves and page 0 none.
TEST(ConfigTabs, OkSavesTheShownPageAndClosesOnlyOnSuccess) {
    TRecordedMessageBoxes boxes;
    QStringList log;
    TfmConfigTabs tabs;
    EXPECT_EQ(tabs.btnOk->text(), u"确定");
    EXPECT_EQ(tabs.btnCancel->text(), u" 取消");
    tabs.AddTab(u"A"_qs, LoggingPage(u"A"_qs, &log));
    tabs.AddTab(u"B"_qs, LoggingPage(u"B"_qs, &log));
    tabs.ShowTab(1);
    // An empty message still makes SaveConfig throw, since only a reset optional stops it; the box
    // then shows the generic text checked below.
    PageOf(tabs, 1)->SaveError = QString();

    int result = -1;
    const ScopedModalHook modal([&](QDialog&) {
        tabs.btnOk->click();
        EXPECT_TRUE(tabs.isVisible()) << "stays open after an EYbException";
        PageOf(tabs, 1)->SaveError.reset();
        tabs.btnOk->click();
    });
    result = ExecModal(tabs);
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(PageOf(tabs, 0)->Saves, 0) << "only the shown page saves";
    EXPECT_EQ(PageOf(tabs, 1)->Saves, 2);
    ASSERT_EQ(boxes.Count(), 1U);
    EXPECT_EQ(boxes.Last().Text, u"未知异常！");
    EXPECT_EQ(boxes.Last().Caption, u"提示");
    EXPECT_EQ(boxes.Last().Icon, TMsgIcon::Error);
}

// Cancel rejects without calling SaveConfig on the shown page.
TEST(ConfigTabs, CancelSavesNothing) {
    QStringList log;
    TfmConfigTabs tabs;
    tabs.AddTab(u"A"_qs, LoggingPage(u"A"_qs, &log));
    const ScopedModalHook modal([&](QDialog&) { tabs.btnCancel->click(); });
    EXPECT_EQ(ExecModal(tabs), QDialog::Rejected);
    EXPECT_EQ(PageOf(tabs, 0)->Saves, 0);
}

TEST(ConfigTabs, APageWithoutConfigInterfaceIsAnInternalError) {
    TRecordedMessageBoxes boxes;
    test::ScopedHookRecorder hook;
    TfmConfigTabs tabs;
    // A plain TChildTabForm lacks IConfigForm, so OK reports an internal error through the hook,
    // shows no message box and keeps the dialog open.
    tabs.AddTab(u"A"_qs, PageClass<TChildTabForm>());
    tabs.show();
    tabs.btnOk->click();
    EXPECT_TRUE(tabs.isVisible());
    EXPECT_EQ(boxes.Count(), 0U);
    ASSERT_EQ(hook.Messages.size(), 1U);
    EXPECT_EQ(hook.Messages.front(), u"内部错误：不支持IConfigForm接口!");
}

}  // namespace
}  // namespace yb
