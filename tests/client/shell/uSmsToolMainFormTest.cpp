// The tool window against the real stand-in server on its demo data (the visibility rules
// ask the query database), with recording page slots.

#include "client/shell/uSmsToolMainForm.h"

#include "client/service/uSmsCom.h"
#include "client/shell/ybCommands.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"
#include "platform/ui/ShellOpen.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace yb {
namespace {

// A page as the window sees it: the arguments it was opened with.
class TFakePage : public QWidget {
public:
    // Keeps the arguments the factory passed, so tests can compare which page was opened and how.
    explicit TFakePage(QWidget* owner, QStringList args) : QWidget(owner), Args(std::move(args)) {}
    QStringList Args;
};

// A page that reports changes and can save, so the window asks about it before replacing or
// closing.
class TSaveablePage : public TFakePage, public ISaveableForm {
public:
    using TFakePage::TFakePage;
    bool IsModified() override { return Modified; }
    // Counting happens before Abort, so a save that aborts is still counted.
    void SaveChanges() override {
        ++Saves;
        if (SaveCount) ++*SaveCount;
        if (AbortSave) Abort();
    }
    bool Modified = false;
    bool AbortSave = false;
    int Saves = 0;
    // Points into the fixture, so the total survives pages being freed.
    int* SaveCount = nullptr;  // every save of the test, also of freed pages
};

class ToolWindowTest : public ::testing::Test {
protected:
    // The client is pointed at the demo server before the global info and window registry are
    // reset.
    ToolWindowTest() : server_(test::ServerProcessOptions{.Demo = true}) {
        CreateROClient().GetService(server_.Host(), server_.Port());
        GetClientAppInfo() = TybClientAppInfo();
        GetClientAppInfo().FServerHost = server_.Host();
        GetClientAppInfo().FRunMode = rmToolWindow;
        Windows() = TybWindows();
        TybWindows& w = Windows();
        // Shared factory body: records the arguments, links the save counter and remembers the
        // newest page in Last.
        const auto saveable = [this](QWidget* owner, QStringList args) -> TToolPage {
            Opened.append(args);
            auto page = std::make_unique<TSaveablePage>(owner, args);
            page->SaveCount = &SaveCount;
            Last = page.get();
            return page;
        };
        w.WorkReportPage = [=](QWidget* owner, const QString& code, const QString& hint) {
            return saveable(owner, {u"WorkReport"_qs, code, hint});
        };
        w.ImportantGoodsReportPage = [=](QWidget* owner, const QString& code) {
            return saveable(owner, {u"ImportantGoods"_qs, code});
        };
        // A plain page, not saveable, so replacing it never asks a question.
        w.RuleListPage = [this](QWidget* owner) -> TToolPage {
            Opened.append(QStringList{u"RuleList"_qs});
            return std::make_unique<TFakePage>(owner, QStringList{u"RuleList"_qs});
        };
        w.SaleAlarmPage = [=](QWidget* owner, const QString& name, const QString& title,
                              const QString& hint) {
            return saveable(owner, {u"SaleAlarm"_qs, name, title, hint});
        };
        w.StoreAlarmPage = [=](QWidget* owner, const QString& name, const QString& hint) {
            return saveable(owner, {u"StoreAlarm"_qs, name, hint});
        };
        w.ReceiveFeeAlarmPage = [=](QWidget* owner, const QString& name, const QString& hint) {
            return saveable(owner, {u"ReceiveFeeAlarm"_qs, name, hint});
        };
        w.StockAlarmPage = [=](QWidget* owner, const QString& name, const QString& hint) {
            return saveable(owner, {u"StockAlarm"_qs, name, hint});
        };
        w.SalePartnerNotifyPage = [=](QWidget* owner, const QString& code, const QString& name,
                                      const QString& hint, const QString& procedure) {
            return saveable(owner, {u"SalePartnerNotify"_qs, code, name, hint, procedure});
        };
    }
    // Resets the globals again, since tests change them.
    ~ToolWindowTest() override {
        Windows() = TybWindows();
        GetClientAppInfo() = TybClientAppInfo();
    }

    // Runs the action inside the shown tool window.
    void Show(int pageFlag, const std::function<void(TfrmSmsToolMainForm&)>& action) {
        // The action runs only for the tool window; other modal dialogs reaching the hook are
        // passed over.
        const ScopedModalHook hook([&](QDialog& dialog) {
            if (auto* form = dynamic_cast<TfrmSmsToolMainForm*>(&dialog)) action(*form);
        });
        ShowToolWindow(pageFlag);
    }
    // ASSERT_NE in a static void helper only leaves Press; the test goes on.
    static void Press(QWidget& form, const char* name) {
        auto* button = form.findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        button->click();
    }
    static QString Hint(QWidget& form, const char* name) {
        return form.findChild<QToolButton*>(QString::fromLatin1(name))->toolTip();
    }
    QStringList BoxTexts() const {
        QStringList texts;
        for (const TMessageBoxRequest& request : boxes_.Requests())
            texts.append(request.Text);
        return texts;
    }

    // Arguments of every page opened, in order, across Show calls until cleared.
    QList<QStringList> Opened;
    // Raw pointer to the newest saveable page; tests wrap it in QPointer before it can be freed.
    TSaveablePage* Last = nullptr;
    int SaveCount = 0;
    test::ScopedSettingsRoot settings_;
    test::ServerProcess server_;
    TRecordedMessageBoxes boxes_;
};

TEST_F(ToolWindowTest, ToolBarHeadersButtonsAndLook) {
    Show(0, [](TfrmSmsToolMainForm& form) {
        EXPECT_EQ(form.windowTitle(), u"Brellow短信辅助工具"_qs);
        QStringList tools;
        for (const char* name : {"btnSetQueryDB", "btnSetAccount", "btnMobileQuery",
                                 "btnMobileQueryHistory", "btnHelp"})
            tools << form.findChild<QToolButton*>(QString::fromLatin1(name))->text();
        EXPECT_EQ(tools, (QStringList{u"帐套设置"_qs, u"设置帐号"_qs, u"查询设置"_qs,
                                      u"历史记录"_qs, u"使用指南"_qs}));
        EXPECT_EQ(Hint(form, "btnMobileQueryHistory"), u"经营报告历史记录"_qs);
        TgaSMSOutlookBar& bar = form.OutlookBar();
        EXPECT_EQ(bar.StylePreset(), 11);
        EXPECT_EQ(bar.LeftButtonSpace(), 20);
        QList<QStringList> headers;
        for (TgaOutlookHeader* header : bar.Headers()) {
            QStringList captions{header->Caption()};
            for (TgaOutlookButton* button : header->Buttons())
                captions << button->text();
            headers << captions;
            EXPECT_EQ(header->BackgroundColor(), QColor(0xEB, 0xF1, 0xFF));
            EXPECT_NE(dynamic_cast<TgaSMSHeader*>(header), nullptr);
        }
        EXPECT_EQ(
            headers,
            (QList<QStringList>{
                {u"经营报告"_qs, u"当日经营报告"_qs, u"当周经营报告"_qs, u"当月经营报告"_qs,
                 u"重要商品报告"_qs, u"现金银行报告"_qs, u"更多经营报告"_qs},
                {u"变动通知"_qs, u"大额销售通知"_qs, u"大额收款通知"_qs, u"大额付款通知"_qs,
                 u"大额费用通知"_qs, u"商品入库通知"_qs, u"应收超限报警"_qs, u"库存报警通知"_qs},
                {u"回访客户"_qs, u"销售成交客户回访"_qs}}));
        EXPECT_EQ(bar.OpenedHeader()->objectName(), u"hdWorkReport"_qs);
        // A size below the minimum is clamped to 800x600 rather than refused.
        form.resize(640, 480);
        EXPECT_EQ(form.size(), QSize(800, 600)) << "clamped, not refused";
    });
}

TEST_F(ToolWindowTest, PageFlagChoosesTheFirstPageAndButtonsOpenTheirPages) {
    QString opened;
    // Page flag 1 opens the change-notify header and its first page right away.
    Show(1,
         [&](TfrmSmsToolMainForm& form) { opened = form.OutlookBar().OpenedHeader()->Caption(); });
    EXPECT_EQ(opened, u"变动通知"_qs);
    const QString saleHint = u"将达到或超过设定金额的销售单信息，通过短信发送到您的指定手机上。"_qs;
    ASSERT_EQ(Opened.size(), 1);
    EXPECT_EQ(Opened[0],
              (QStringList{u"SaleAlarm"_qs, u"大额销售通知"_qs, u"大额销售通知"_qs, saleHint}));

    Opened.clear();
    QString dailyHint, cashHint, receivableHint, partnerHint;
    // With no page flag, the work report header opens with its daily report already shown.
    Show(kToolPageNone, [&](TfrmSmsToolMainForm& form) {
        opened = form.OutlookBar().OpenedHeader()->Caption();
        dailyHint = Hint(form, "btnDRJYBG");
        cashHint = Hint(form, "btnYJYH");
        receivableHint = Hint(form, "btnReceivableMoney");
        partnerHint = Hint(form, "btnSalePartnerNotify");
        // The button of the report shown opens nothing, so it adds no entry to Opened.
        Press(form, "btnDRJYBG");  // the report shown: nothing
        Press(form, "btnYJYH");
        Press(form, "btnZYSPBG");
        // Pressed twice, yet only one ImportantGoods entry is expected, because the second press
        // hits the shown report.
        Press(form, "btnZYSPBG");
        Press(form, "btnReceivableMoney");
        Press(form, "btnSalePartnerNotify");
        Press(form, "btnMoreReport");
        Press(form, "btnMoreReport");  // the rule list shown: nothing
        // The rule list replaced the reports, so the daily report is no longer current.
        EXPECT_TRUE(form.IsCurrentReport(u"DRJYBG"_qs) == false);
        // Clearing the factory turns the next report press into a no-op that keeps the current
        // page.
        Windows().WorkReportPage = nullptr;
        QWidget* page = form.CurrentPage();
        Press(form, "btnDZJYBG");  // no page module: nothing, the page stays
        EXPECT_EQ(form.CurrentPage(), page);
    });
    EXPECT_EQ(opened, u"经营报告"_qs);
    EXPECT_TRUE(dailyHint.startsWith(u"    当日经营报告，可以让您收到Brellow产品帐套"_qs));
    EXPECT_EQ(Opened,
              (QList<QStringList>{{u"WorkReport"_qs, u"DRJYBG"_qs, dailyHint},
                                  {u"WorkReport"_qs, u"XJYH"_qs, cashHint},
                                  {u"ImportantGoods"_qs, u"ZYSPBG"_qs},
                                  {u"ReceiveFeeAlarm"_qs, u"应收额度超限报警"_qs, receivableHint},
                                  {u"SalePartnerNotify"_qs, u"XSCJKFHF"_qs, u"销售成交客户回访"_qs,
                                   partnerHint, u"YB_SalePartnerNotify"_qs},
                                  {u"RuleList"_qs}}));
    EXPECT_EQ(receivableHint, u"将超过应收额度上限的客户往来账款数据发送到指定手机。"_qs);
    EXPECT_TRUE(boxes_.Requests().empty()) << BoxTexts().join(u'|').toStdString();
}

TEST_F(ToolWindowTest, AModifiedPageIsAskedBeforeItGoes) {
    Show(0, [&](TfrmSmsToolMainForm& form) {
        // Cancel: the page stays and the click is ignored.
        QPointer<TSaveablePage> first = Last;
        first->Modified = true;
        // Answers are queued for the next box the window shows.
        boxes_.Answer(IDCANCEL);
        Press(form, "btnDZJYBG");
        EXPECT_EQ(form.CurrentPage(), first.data());
        ASSERT_EQ(boxes_.Count(), 1u);
        EXPECT_EQ(boxes_.Last().Caption, u"系统提示"_qs);
        EXPECT_EQ(boxes_.Last().Text, u"当前数据已经改动，是否保存？"_qs);
        EXPECT_EQ(boxes_.Last().Icon, TMsgIcon::Question);
        EXPECT_EQ(boxes_.Last().Buttons, TMsgButtons::YesNoCancel);
        // Yes: saved once, freed, the new page shown.
        boxes_.Answer(IDYES);
        Press(form, "btnDZJYBG");
        EXPECT_TRUE(first.isNull());
        EXPECT_EQ(SaveCount, 1);
        QPointer<TSaveablePage> second = Last;
        EXPECT_EQ(form.CurrentPage(), second.data());
        EXPECT_TRUE(second->isVisible());
        EXPECT_TRUE(form.IsCurrentReport(u"DZJYBG"_qs));
        // A save that ends in the silent abort: the page stays, no new page, no other box.
        second->Modified = true;
        second->AbortSave = true;
        boxes_.Answer(IDYES);
        // The boxes so far are Cancel, Yes and this Yes; the aborted save adds no box of its own.
        Press(form, "btnDYJYBG");
        EXPECT_EQ(second->Saves, 1);
        EXPECT_EQ(form.CurrentPage(), second.data());
        EXPECT_EQ(boxes_.Count(), 3u);
        // No: nothing saved, replaced by the rule list, which goes without a question.
        boxes_.Answer(IDNO);
        Press(form, "btnMoreReport");
        EXPECT_TRUE(second.isNull());
        EXPECT_EQ(SaveCount, 2) << "the aborted save only";
        // Leaving the rule list asks nothing, so the box count stays at 4.
        Press(form, "btnDRJYBG");
        EXPECT_EQ(boxes_.Count(), 4u);
        // Escape leaves the window and its modified page alone; closing asks, and Yes saves
        // and closes.
        QPointer<TSaveablePage> last = Last;
        last->Modified = true;
        // Escape neither closes the window nor asks about the modified page.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&form, &escape);
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(boxes_.Count(), 4u);
        boxes_.Answer(IDYES);
        const int saved = SaveCount;
        // Closing asks once more (the fifth box), and Yes saves before the page is freed.
        form.close();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(SaveCount, saved + 1);
        EXPECT_TRUE(last.isNull()) << "freed as the window closed";
    });
    EXPECT_EQ(boxes_.Count(), 5u);
    // The cancelled and aborted presses opened no pages.
    EXPECT_EQ(Opened.size(), 4);  // DRJYBG, DZJYBG, rule list, DRJYBG
}

TEST_F(ToolWindowTest, CancelKeepsTheWindowAndUpdatesComeBackAfterAFailedPage) {
    bool stillOpen = false, updates = false;
    Show(0, [&](TfrmSmsToolMainForm& form) {
        Last->Modified = true;
        // One answer each for the reject and the close below; Cancel keeps the window open both
        // times.
        boxes_.Answer(IDCANCEL);
        boxes_.Answer(IDCANCEL);
        form.reject();
        form.close();  // the close button's way
        stillOpen = form.isVisible();
        EXPECT_EQ(boxes_.Count(), 2u);
        Last->Modified = false;
        // A factory that throws, to check the window's state after a failed page switch.
        Windows().WorkReportPage = [](QWidget*, const QString&, const QString&) -> TToolPage {
            throw Exception(u"页面出错"_qs);
        };
        // Fatal warnings are turned off and the exception hook swallows the throw, so the failure
        // does not end the test.
        const test::ScopedEnv quiet("QT_FATAL_WARNINGS", "0");
        SetExceptionHook([](const std::exception_ptr&) {});
        Press(form, "btnDZJYBG");
        SetExceptionHook(nullptr);
        // Updates are enabled again even though the new page failed.
        updates = form.updatesEnabled();
        EXPECT_EQ(form.CurrentPage(), nullptr) << "the old page went before the new one failed";
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(updates);
}

TEST_F(ToolWindowTest, ToolBarRunsItsCommands) {
    QStringList ran;
    Windows().ShowAccountSetForm = [&] {
        ran << u"ShowAccountSetForm"_qs;
        return false;
    };
    Windows().ShowQueryCodeManager = [&] { ran << u"ShowQueryCodeManager"_qs; };
    Windows().ShowMobileQueryLog = [&] { ran << u"ShowMobileQueryLog"_qs; };
    GetClientAppInfo().FSmsAccountReady = true;
    std::vector<TShellOpenRequest> opened;
    // Requests are recorded instead of opened, so help opens nothing outside the test.
    const ScopedShellOpener opener([&](const TShellOpenRequest& request) {
        opened.push_back(request);
        return true;
    });
    Show(0, [](TfrmSmsToolMainForm& form) {
        for (const char* name :
             {"btnSetAccount", "btnMobileQuery", "btnMobileQueryHistory", "btnHelp"})
            Press(form, name);
    });
    EXPECT_EQ(ran, (QStringList{u"ShowAccountSetForm"_qs, u"ShowQueryCodeManager"_qs,
                                u"ShowMobileQueryLog"_qs}));
    ASSERT_EQ(opened.size(), 1u);
    // Help is the only command that goes to the shell opener, and it opens the online help
    // address.
    EXPECT_EQ(opened[0].File, OnlineHelpUrl());
}

TEST_F(ToolWindowTest, VisibilityRulesFollowTheQueryDatabase) {
    struct TSeen {
        bool ReceiveBill = false;
        bool PartnerNotify = false;
    };
    const auto seen = [](TfrmSmsToolMainForm& form) {
        TgaSMSOutlookBar& bar = form.OutlookBar();
        return TSeen{!bar.Header(u"hdChangeNotify"_qs)->Button(u"btnReceiveBill"_qs)->isHidden(),
                     !bar.Header(u"hdPartnerNotify"_qs)->isHidden()};
    };
    TSeen demo, changed;
    Show(0, [&](TfrmSmsToolMainForm& form) {
        demo = seen(form);
        // The server changes are seen only after the query database settings are confirmed below.
        server_.Control(u"erp-version"_qs, {{u"version"_qs, u"wexo3 8.0"_qs}});
        server_.Control(u"procedure"_qs,
                        {{u"name"_qs, u"YB_SalePartnerNotify"_qs}, {u"enabled"_qs, false}});
        // Fills the password and presses OK in any dialog that has them, which here is the query
        // database settings.
        const ScopedModalHook ok([](QDialog& dialog) {
            if (auto* password = dialog.findChild<QLineEdit*>(u"edtPassword"_qs))
                password->setText(u"sa123"_qs);
            if (auto* button = dialog.findChild<QPushButton*>(u"btnOk"_qs)) button->click();
            EXPECT_FALSE(dialog.isVisible()) << "closed with OK";
        });
        Press(form, "btnSetQueryDB");
        changed = seen(form);
    });
    EXPECT_TRUE(demo.ReceiveBill);
    EXPECT_TRUE(demo.PartnerNotify);
    EXPECT_FALSE(changed.ReceiveBill);
    EXPECT_FALSE(changed.PartnerNotify);
    // The only box is the settings dialog's own success message.
    EXPECT_EQ(BoxTexts(), QStringList{u"操作成功"_qs}) << "the settings dialog's own";

    // A new window reads the rules again: this version shows the receive-bill button once more,
    // while the procedure stays disabled and keeps partner notify hidden.
    server_.Control(u"erp-version"_qs, {{u"version"_qs, u"8.50 演示帐套"_qs}});
    TSeen again;
    Show(0, [&](TfrmSmsToolMainForm& form) { again = seen(form); });
    EXPECT_TRUE(again.ReceiveBill);
    EXPECT_FALSE(again.PartnerNotify);
}

}  // namespace
}  // namespace yb
