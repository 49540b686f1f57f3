#include "platform/ui/MessageBox.h"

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

}  // namespace
}  // namespace yb
