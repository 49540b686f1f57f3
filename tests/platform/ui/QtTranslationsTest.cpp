/*
 * Checks Qt's own dialog buttons against the translations TQtChineseTexts loads. With the
 * translations loaded, the buttons of a message box and a file dialog read in Chinese; loaded from
 * an empty folder, they stay in English. TButtonTexts installs a modal hook for its lifetime that
 * reads the button texts of the next dialog. The helpers leave each dialog open, so the message
 * box ends as No and the file dialog returns an empty path.
 */
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"
#include "platform/win/QtTranslations.h"

#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace yb {
namespace {

// The texts of the shown buttons along the bottom of the next modal dialog, without their
// mnemonics ("打开(&O)" reads 打开), sorted.
class TButtonTexts {
public:
    TButtonTexts()
        : hook_([this](QDialog& dialog) {
              const auto* buttons = dialog.findChild<QDialogButtonBox*>();
              if (!buttons) return;
              // Removes either a "(&X)" suffix or a single ampersand: "打开(&O)" becomes 打开, and
              // "&Yes" becomes Yes. It is static so it is compiled only once.
              static const QRegularExpression mnemonic(QStringLiteral(R"(\(&.\)|&)"));
              for (const QAbstractButton* button : buttons->buttons())
                  if (button->isVisible()) texts_ << button->text().remove(mnemonic);
              texts_.sort();
          }) {}
    QStringList Texts() const { return texts_; }

private:
    QStringList texts_;
    // Members are constructed in declaration order. texts_ therefore exists before the hook that
    // writes to it through this, and it is destroyed after the hook.
    ScopedModalHook hook_;
};

QStringList YesNoBoxButtons() {
    const TButtonTexts read;
    EXPECT_EQ(ShowMessageBox({u"提示"_qs, u"删除吗？"_qs, TMsgIcon::Question, TMsgButtons::YesNo}),
              IDNO)
        << "a box left open is closed as No";
    return read.Texts();
}

QStringList OpenDialogButtons() {
    const TButtonTexts read;
    EXPECT_EQ(PromptForOpenFile(
                  {TFileDialogKind::Open, u"打开"_qs, u"文本文件(*.txt)|*.txt"_qs, u"txt"_qs, {}}),
              QString());
    return read.Texts();
}

TEST(QtTranslations, QtsBoxesAndFileDialogsSpeakChinese) {
    const TQtChineseTexts chinese;
    ASSERT_TRUE(chinese.Loaded()) << "Qt's translations (qt6-translations-l10n) are installed";
    EXPECT_EQ(YesNoBoxButtons(), (QStringList{u"否"_qs, u"是"_qs}));
    EXPECT_EQ(OpenDialogButtons(), (QStringList{u"取消"_qs, u"打开"_qs}));
}

// Without the translations the program goes on in Qt's English.
TEST(QtTranslations, MissingTranslationsLeaveQtsEnglish) {
    const test::TempDir empty;
    // An empty folder holds no translation files, so nothing loads and Qt's English stays in
    // place.
    const TQtChineseTexts chinese(empty.path());
    EXPECT_FALSE(chinese.Loaded());
    EXPECT_EQ(YesNoBoxButtons(), (QStringList{u"No"_qs, u"Yes"_qs}));
    EXPECT_EQ(OpenDialogButtons(), (QStringList{u"Cancel"_qs, u"Open"_qs}));
}

}  // namespace
}  // namespace yb
