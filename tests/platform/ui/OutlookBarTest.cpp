/*
 * Builds a TgaOutlookBar with two headers and two buttons. It checks that only one header is open
 * at a time, whether opened through OpenHeader or by clicking a header's caption button. It also
 * checks that headers and buttons can be found again by name, and that hiding them does not remove
 * them from the bar.
 */
#include "platform/ui/OutlookBar.h"

#include <gtest/gtest.h>

namespace yb {
namespace {

TEST(OutlookBar, OneHeaderOpenHeadersAndButtonsHideable) {
    TgaOutlookBar bar;
    bar.SetLeftButtonSpace(20);
    bar.SetStylePreset(11);
    TgaOutlookHeader* first = bar.AddHeader(u"hdA"_qs, u"甲"_qs, QIcon());
    TgaOutlookHeader* second = bar.AddHeader(u"hdB"_qs, u"乙"_qs, QIcon());
    TgaOutlookButton* button = first->AddButton(u"btnA1"_qs, u"一"_qs, u"提示"_qs, QIcon());
    first->AddButton(u"btnA2"_qs, u"二"_qs, QString(), QIcon());
    // A new bar has no header open until one is opened.
    EXPECT_EQ(bar.OpenedHeader(), nullptr);
    bar.OpenHeader(first);
    EXPECT_EQ(bar.OpenedHeader(), first);
    // Clicking another header's caption button moves the open state to it and closes the first
    // header.
    second->CaptionButton()->click();
    EXPECT_EQ(bar.OpenedHeader(), second);
    EXPECT_FALSE(first->IsOpen());
    EXPECT_EQ(bar.Header(u"hdA"_qs), first);
    EXPECT_EQ(first->Button(u"btnA1"_qs), button);
    EXPECT_EQ(button->toolTip(), u"提示"_qs);
    EXPECT_EQ(first->Buttons().size(), 2);
    button->setVisible(false);
    second->setVisible(false);
    EXPECT_TRUE(button->isHidden());
    EXPECT_TRUE(second->isHidden());
    EXPECT_EQ(bar.Headers().size(), 2) << "a hidden header stays in the bar";
    EXPECT_EQ(bar.StylePreset(), 11);
    EXPECT_EQ(bar.LeftButtonSpace(), 20);
}

}  // namespace
}  // namespace yb
