// The broadcast poller and its HTML page; the poller's rows come from the real server or
// from a scripted answer where the server can't give one (null, refused).

#include "client/messaging/broadcasts/uSMSReceiveBroadcasts.h"

#include "platform/ui/WebBrowser.h"
#include "platform/win/Clock.h"
#include "tests/client/messaging/MessagingTestSupport.h"

namespace yb::test {
namespace {

// The fixed page wrapper that BuildHtml places around the converted text; each case is compared
// with head + body + tail.
const QString kHead = QStringLiteral(
    "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><html><body leftmargin=2 "
    "topmargin=2> ");
const QString kTail = QStringLiteral("</body></html>");

TEST(BuildHtmlTest, LinksAndText) {
    struct Case {
        const char* text;
        const char* body;
    };
    const Case cases[] = {
        {"详见http://www.example.com/products/list.htm 或致电",
         "详见<a href=\"http://www.example.com/products/list.htm\" "
         "target=\"_blank\">http://www.example.com/pr...</a> 或致电"},
        {"Visit WWW.Example.com/A",
         "visit <a href=\"http://www.example.com/a\" target=\"_blank\">www.example.com/a</a>"},
        {"a<b>&", "a&lt;b&gt;&amp;"},
        {"www.a.com 与 http://www.a.com",
         "<a href=\"http://www.a.com\" target=\"_blank\">www.a.com</a> 与 <a "
         "href=\"http://www.a.com\" target=\"_blank\">http://www.a.com</a>"},
        {"见www.a.com.", "见<a href=\"http://www.a.com\" target=\"_blank\">www.a.com</a>."},
        {"mailto:sales@a.com", "<a href=\"mailto:sales@a.com\" target=\"_blank\">sales@a.com</a>"},
        {"www. 与 http://", "www. 与 http://"},
        {"一,二,三", "一,二,三"},
        {"x\"onclick=y www.a.com/\"q",
         "x&quot;onclick=y <a href=\"http://www.a.com/&quot;q\" "
         "target=\"_blank\">www.a.com/&quot;q</a>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildHtml(QString::fromUtf8(c.text)), kHead + QString::fromUtf8(c.body) + kTail)
            << c.text;
}

TEST(BuildHtmlTest, LowerCasingTouchesOnlyLatinLetters) {
    // Ä and Ω stay as they are while B and C are lowered, so only ASCII letters change case.
    EXPECT_EQ(BuildHtml(QStringLiteral("ÄBC中文Ω")), kHead + QStringLiteral("Äbc中文Ω") + kTail);
}

// A poller on a web panel with scripted rows.
class PollerTest : public ::testing::Test {
protected:
    PollerTest() {
        // The poller draws into this browser.
        poller_.Display = &browser_;
        // Replaces the server call: it answers the scripted packet, or fails with "拒绝" while
        // refuse_ is set.
        poller_.Receive = [this](QVariant& data, QString& error) {
            if (refuse_) {
                error = QStringLiteral("拒绝");
                return false;
            }
            data = packet_;
            return true;
        };
    }

    // The rows become the next answer of Receive; every row has CreateTime 2026-12-01 08:00:00.
    void Rows(const QStringList& contents) {
        TClientDataSet rows;
        rows.FieldDefs().Add(QStringLiteral("Content"), ftString, 200);
        rows.FieldDefs().Add(QStringLiteral("CreateTime"), ftDateTime);
        rows.CreateDataSet();
        for (const QString& content : contents) {
            rows.Append();
            rows.FieldByName(u"Content").SetAsString(content);
            rows.FieldByName(u"CreateTime")
                .SetAsDateTime(FromQDateTime(QDateTime(QDate(2026, 12, 1), QTime(8, 0))));
            rows.Post();
        }
        packet_ = rows.Data();
    }

    TWebBrowser browser_;
    TReceiveBroadcast poller_;
    QVariant packet_;
    bool refuse_ = false;
};

TEST_F(PollerTest, ItemsRotateAndRefusalsKeepThem) {
    Rows({QStringLiteral("欢迎, 使用"), QStringLiteral("第二条")});
    poller_.Refresh();
    // Each item is its content followed by "\r\n" and the bracketed creation time.
    EXPECT_EQ(poller_.Items(), (QStringList{"欢迎, 使用\r\n[2026-12-01 08:00:00]",
                                            "第二条\r\n[2026-12-01 08:00:00]"}));
    EXPECT_TRUE(browser_.Html().contains(QStringLiteral("欢迎, 使用")));
    EXPECT_EQ(browser_.Zoom(), 0);
    poller_.ShowNext();
    EXPECT_TRUE(browser_.Html().contains(QStringLiteral("第二条")));
    // After showing the last of two items the index reads -1, so the next ShowNext wraps to the
    // first item.
    EXPECT_EQ(poller_.Index(), -1);
    poller_.ShowNext();
    EXPECT_TRUE(browser_.Html().contains(QStringLiteral("欢迎")));
    EXPECT_TRUE(poller_.RotateTimer().isActive());

    refuse_ = true;
    // A refused answer leaves the current items in place.
    poller_.Refresh();
    EXPECT_EQ(poller_.Items().size(), 2);

    refuse_ = false;
    packet_ = QVariant();
    // A null packet empties the list, stops rotation and blanks the browser.
    poller_.Refresh();
    EXPECT_TRUE(poller_.Items().isEmpty());
    EXPECT_FALSE(poller_.RotateTimer().isActive());
    EXPECT_EQ(browser_.LocationURL(), "about:blank");
    EXPECT_TRUE(browser_.Html().isEmpty());
}

TEST_F(PollerTest, RefreshPausesUntilEveryItemWasShownAndRunsOnlyWhileActive) {
    EXPECT_FALSE(poller_.RefreshTimer().isActive()) << "off until switched on";
    poller_.SetRefreshInterval(60);
    poller_.SetRotateInterval(30);
    Rows({QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")});
    poller_.SetActive(true);
    // With 3 items shown every 30 s, a 60 s refresh would cut the rotation short, so the refresh
    // timer waits.
    EXPECT_FALSE(poller_.RefreshTimer().isActive()) << "60 s < 3 x 30 s";
    poller_.ShowNext();
    EXPECT_FALSE(poller_.RefreshTimer().isActive());
    poller_.ShowNext();
    // Starts once the third item has been shown.
    EXPECT_TRUE(poller_.RefreshTimer().isActive());

    // A shorter list starts over.
    poller_.ShowNext();
    poller_.ShowNext();
    EXPECT_EQ(poller_.Index(), 1);
    Rows({QStringLiteral("一")});
    // Refreshing with fewer rows than the current index restarts at the first item, and the index
    // goes back to -1.
    poller_.Refresh();
    EXPECT_TRUE(browser_.Html().contains(QStringLiteral("一")));
    EXPECT_EQ(poller_.Index(), -1);

    poller_.SetActive(false);
    EXPECT_FALSE(poller_.RefreshTimer().isActive());
    poller_.ShowNext();
    // While inactive, showing the last item does not restart the refresh timer.
    EXPECT_FALSE(poller_.RefreshTimer().isActive());
}

TEST(PollerUnitTest, UnitsRecomputeFromThePeriods) {
    TReceiveBroadcast poller;
    // The default refresh is 60000 ms. With unit 0 the interval reads 1 and the timer stays at
    // 60000, so unit 0 counts minutes; 3 then gives 180000 ms.
    EXPECT_EQ(poller.RefreshTimer().interval(), 60000);
    poller.SetIntervalUnit(0);
    EXPECT_EQ(poller.RefreshInterval(), 1);
    EXPECT_EQ(poller.RefreshTimer().interval(), 60000);
    poller.SetRefreshInterval(3);
    EXPECT_EQ(poller.RefreshTimer().interval(), 180000);
}

class MessengerPollerTest : public DemoServerTest {};

// The messenger's poller counts in seconds (unit 1): refresh 1800 s and rotation 30 s. It is
// switched on and has already loaded the demo server's broadcasts, one of which contains a www
// link.
TEST_F(MessengerPollerTest, RunsInSecondsOnTheDemosBroadcasts) {
    TWebBrowser browser;
    const std::unique_ptr<QObject> object = CreateMessengerBroadcasts(&browser);
    auto& poller = dynamic_cast<TReceiveBroadcast&>(*object);
    EXPECT_EQ(poller.IntervalUnit(), 1);
    EXPECT_EQ(poller.RefreshTimer().interval(), 1'800'000);
    EXPECT_EQ(poller.RotateTimer().interval(), 30'000);
    EXPECT_TRUE(poller.Active());
    ASSERT_FALSE(poller.Items().isEmpty());
    EXPECT_TRUE(browser.Html().contains(QStringLiteral("<a href=\"http://www.")))
        << browser.Html().toStdString();
}

}  // namespace
}  // namespace yb::test
