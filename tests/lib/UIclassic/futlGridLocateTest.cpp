/*
 * Tests the base form's Chinese font and the locate dialog. For the dialog it checks the fixed
 * size, the centring, the texts and the default range. It also checks that each of the three
 * buttons closes with its own result, and that the chosen column, the text and the range all
 * remain readable afterwards.
 */
#include "lib/UIclassic/futlGridLocate.h"

#include "platform/ui/ModalHook.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

TEST(TgaForm, ChineseFontNinePoint) {
    TgaForm form;
    EXPECT_EQ(form.font().families().value(0), u"新宋体");
    EXPECT_EQ(form.font().pointSize(), 9);
    // The requested family may be replaced, so the font actually resolved must also support
    // Simplified Chinese.
    const QString shown = QFontInfo(form.font()).family();
    EXPECT_TRUE(QFontDatabase::writingSystems(shown).contains(QFontDatabase::SimplifiedChinese))
        << shown.toStdString();
}

TEST(TfmGridLocate, LayoutAndTexts) {
    TfmGridLocate dialog;
    bool checked = false;
    const ScopedModalHook hook([&](QDialog& shown) {
        checked = true;
        EXPECT_EQ(shown.windowTitle(), u"定位");
        EXPECT_EQ(shown.size(), QSize(342, 228));
        // Equal minimum and maximum sizes mean the dialog's size is fixed.
        EXPECT_EQ(shown.minimumSize(), shown.maximumSize()) << "not resizable";
        const QPoint centre = shown.screen()->availableGeometry().center();
        // The frame's centre may be up to 2 pixels from the screen's available centre, allowing
        // for rounding.
        EXPECT_LE((shown.frameGeometry().center() - centre).manhattanLength(), 2)
            << "centred on the desktop";
        EXPECT_EQ(shown.findChild<QLabel*>(u"Label1"_s)->text(), u"选择列名");
        EXPECT_EQ(shown.findChild<QLabel*>(u"Label2"_s)->text(), u"查找内容");
        EXPECT_NE(shown.findChild<QComboBox*>(u"cbbLocate"_s), nullptr);
        EXPECT_NE(shown.findChild<QLineEdit*>(u"edtLocate"_s), nullptr);
        auto* range = shown.findChild<QGroupBox*>(u"rgRangeOption"_s);
        ASSERT_NE(range, nullptr);
        EXPECT_EQ(range->title(), u"查找范围");
        QStringList items;
        for (const QRadioButton* b : range->findChildren<QRadioButton*>())
            items << b->text();
        EXPECT_EQ(items, (QStringList{u"全部范围"_s, u"当前光标向下"_s, u"当前光标向上"_s}));
        EXPECT_TRUE(range->findChildren<QRadioButton*>().value(0)->isChecked());
        EXPECT_EQ(dialog.RangeOption(), 0);
        EXPECT_EQ(shown.findChild<QPushButton*>(u"bbFind"_s)->text(), u"查  找");
        EXPECT_EQ(shown.findChild<QPushButton*>(u"bbAgain"_s)->text(), u"下一个");
        EXPECT_EQ(shown.findChild<QPushButton*>(u"bbCancel"_s)->text(), u"取  消");
    });
    ExecModal(dialog);
    EXPECT_TRUE(checked);
}

TEST(TfmGridLocate, ButtonsCloseWithTheirResults) {
    struct Case {
        const char* button;
        int result;
    };
    // Find and Again close with the custom codes 100 and 101 rather than Accepted, so a caller can
    // tell them apart.
    const Case cases[] = {{"bbFind", 100}, {"bbAgain", 101}, {"bbCancel", QDialog::Rejected}};
    for (const Case& c : cases) {
        TfmGridLocate dialog;
        dialog.cbbLocate()->addItems({u"姓名"_s, u"手机"_s});
        const ScopedModalHook hook([&](QDialog& shown) {
            dialog.cbbLocate()->setCurrentIndex(1);
            dialog.edtLocate()->setText(u"139"_s);
            // The third radio button sets range option 2.
            shown.findChildren<QRadioButton*>().value(2)->click();
            shown.findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
        });
        EXPECT_EQ(ExecModal(dialog), c.result) << c.button;
        // The column, text and range chosen in the hook remain after the dialog has closed.
        EXPECT_EQ(dialog.cbbLocate()->currentText(), u"手机");
        EXPECT_EQ(dialog.edtLocate()->text(), u"139");
        EXPECT_EQ(dialog.RangeOption(), 2);
    }
}

}  // namespace
}  // namespace yb
