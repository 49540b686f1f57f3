#include "platform/ui/FileDialog.h"
#include "platform/ui/ModalHook.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFileDialog>

#include <gtest/gtest.h>

namespace yb {
namespace {

TEST(FileDialog, FilterAndDefaultExtension) {
    EXPECT_EQ(QtFileFilter(u"Excel文件(*.xls)|*.xls"_qs), u"Excel文件(*.xls) (*.xls)");
    EXPECT_EQ(QtFileFilter(u"文本|*.txt;*.csv|全部|*.*"_qs), u"文本 (*.txt *.csv);;全部 (*.*)");
    struct Case {
        const char16_t* path;
        const char16_t* result;
    };
    for (const Case& c : {Case{u"/d/备份", u"/d/备份.xls"}, Case{u"/d/备份.xls", u"/d/备份.xls"},
                          Case{u"/d.x/备份", u"/d.x/备份.xls"}, Case{u"/d/a.csv", u"/d/a.csv"}})
        EXPECT_EQ(WithDefaultExt(QString::fromUtf16(c.path), u"xls"_qs), c.result);
    EXPECT_EQ(WithDefaultExt(u"/d/a"_qs, QString()), u"/d/a");
}

TEST(FileDialog, PresenterAnswersEachDialogInTurnThenCancels) {
    TRecordedFileDialogs dialogs;
    dialogs.Answer(u"/tmp/备份"_qs);
    dialogs.Answer(u"/tmp/名单"_qs);
    dialogs.Cancel();
    const TFileDialogRequest request{
        TFileDialogKind::Open, u"保存"_qs, u"Excel文件(*.xls)|*.xls"_qs, u"xls"_qs, {}};
    EXPECT_EQ(PromptForSaveFile(request), u"/tmp/备份.xls");
    EXPECT_EQ(PromptForOpenFile(request), u"/tmp/名单") << "an open dialog adds nothing";
    EXPECT_EQ(PromptForSaveFile(request), QString());
    EXPECT_EQ(PromptForOpenFile(request), QString()) << "nothing queued: Cancel";
    ASSERT_EQ(dialogs.Requests().size(), 4u);
    EXPECT_EQ(dialogs.Requests()[0].Kind, TFileDialogKind::Save);
    EXPECT_EQ(dialogs.Requests()[1].Kind, TFileDialogKind::Open);
    EXPECT_EQ(dialogs.Requests()[0].Filter, u"Excel文件(*.xls)|*.xls");
}

TEST(FileDialog, FolderChooserStartsAtTheRootWithoutAFolder) {
    const test::TempDir dir;
    const QString root = dir.filePath(u"root"_qs);
    ASSERT_TRUE(QDir().mkpath(root + u"/inside"_qs));
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QString startedIn;
    const ScopedModalHook hook([&](QDialog& dialog) {
        auto& chooser = dynamic_cast<QFileDialog&>(dialog);
        mode = chooser.fileMode();
        startedIn = chooser.directory().absolutePath();
        chooser.selectFile(root + u"/inside"_qs);
        dialog.accept();  // the chooser's own accept, which checks the folder
    });
    TFileDialogRequest request;
    request.Caption = u"选择文件夹"_qs;
    request.Root = root;
    EXPECT_EQ(QDir(PromptForFolder(request)).absolutePath(), root + u"/inside"_qs);
    EXPECT_EQ(mode, QFileDialog::Directory);
    EXPECT_EQ(startedIn, root);
}

}  // namespace
}  // namespace yb
