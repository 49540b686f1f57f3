// The data grids of the template and signature windows, as their forms set them. Kept apart
// from the server tests: the data grid library and the string grid name their options alike.

#include "client/messaging/templates/USmsTemplate.h"
#include "client/messaging/templates/uSmsSign.h"
#include "lib/UIclassic/utlSMSGrid.h"

#include <gtest/gtest.h>

namespace yb {
namespace {

TEST(FormGridsTest, TemplateAndSignatureGridsAsTheirFormsSetThem) {
    TfrmSmsTemplate templates;
    TfrmSmsSign signs;
    struct TCase {
        QWidget* Form;
        const char* Grid;
        TgaDBGridOptions Options;
        bool ReadOnly;
        const char* Field;
        const char* Title;
        int Width;
    };
    const TCase cases[] = {
        {&templates, "grdTemplates", TSMSDbGrid::CommonOptions | dgRowSelect | dgMultiSelect, true,
         "Content", "内容", 800},
        {&signs, "grdSign", TSMSDbGrid::CommonOptions, false, "Sign", "签名", 165},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Grid);
        auto* grid = c.Form->findChild<TSMSDbGrid*>(QString::fromLatin1(c.Grid));
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->Options(), c.Options);
        EXPECT_EQ(grid->ReadOnly(), c.ReadOnly);
        EXPECT_EQ(grid->DefaultRowHeight(), 24);
        ASSERT_EQ(grid->Columns().Count(), 1);
        TgaColumn& column = grid->Columns()[0];
        EXPECT_EQ(column.FieldName(), QString::fromLatin1(c.Field));
        EXPECT_EQ(column.Title().Caption(), QString::fromUtf8(c.Title));
        EXPECT_EQ(column.Width(), c.Width);
    }
}

}  // namespace
}  // namespace yb
