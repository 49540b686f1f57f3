#include "client/service/uSkinData.h"

#include "platform/win/SysUtils.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace yb {
namespace {

TEST(Skin, LoadedOnceAndAppliedOnlyAfterInit) {
    QWidget before;
    ApplySkin(before);  // the docked mode: no skin, the system look
    EXPECT_EQ(GetSkinData(), nullptr);
    EXPECT_TRUE(before.styleSheet().isEmpty());

    InitSkin();
    TdmSkinData* data = GetSkinData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->SkinData.Active());
    ASSERT_GE(data->SkinStore.Count(), 2);
    EXPECT_EQ(data->SkinData.StyleSheet(), data->SkinStore.Skin(1));
    EXPECT_NE(data->SkinStore.Skin(1), data->SkinStore.Skin(0));
    CreateSkinData();
    EXPECT_EQ(GetSkinData(), data);

    QWidget form;
    ApplySkin(form);
    EXPECT_EQ(form.styleSheet(), data->SkinStore.Skin(1));
    EXPECT_THROW(data->SkinStore.Skin(2), Exception);
}

}  // namespace
}  // namespace yb
