/*
 * Tests the file-dialog layer. It covers turning pipe-separated filters into Qt filters, adding a
 * default extension, and the Prompt functions. TRecordedFileDialogs and TRecordedMessageBoxes
 * answer queued dialogs and boxes in order, and an empty queue means Cancel. A ScopedModalHook
 * drives the real QFileDialog instead. Saving over an existing file raises a Yes/No warning box.
 * No reopens the dialog on that file's path, and only Yes returns it, so existing files stay
 * untouched until then.
 */
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFileDialog>

#include <gtest/gtest.h>

namespace yb {
namespace {

TEST(FileDialog, FilterAndDefaultExtension) {
    // Each description|pattern pair becomes "description (patterns)". Semicolons between patterns
    // become spaces, and pairs are joined by ";;".
    EXPECT_EQ(QtFileFilter(u"Excel文件(*.xls)|*.xls"_qs), u"Excel文件(*.xls) (*.xls)");
    EXPECT_EQ(QtFileFilter(u"文本|*.txt;*.csv|全部|*.*"_qs), u"文本 (*.txt *.csv);;全部 (*.*)");
    struct Case {
        const char16_t* path;
        const char16_t* result;
    };
    // The extension is added only when the file name has none. A dot in the directory name (/d.x)
    // does not count, and another extension (.csv) is kept.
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
    // The request's Kind is ignored: the save prompt records Save and appends .xls to the answered
    // name.
    EXPECT_EQ(PromptForSaveFile(request), u"/tmp/备份.xls");
    EXPECT_EQ(PromptForOpenFile(request), u"/tmp/名单") << "an open dialog adds nothing";
    // The third entry in the queue is a Cancel, which yields an empty string.
    EXPECT_EQ(PromptForSaveFile(request), QString());
    EXPECT_EQ(PromptForOpenFile(request), QString()) << "nothing queued: Cancel";
    ASSERT_EQ(dialogs.Requests().size(), 4u);
    EXPECT_EQ(dialogs.Requests()[0].Kind, TFileDialogKind::Save);
    EXPECT_EQ(dialogs.Requests()[1].Kind, TFileDialogKind::Open);
    EXPECT_EQ(dialogs.Requests()[0].Filter, u"Excel文件(*.xls)|*.xls");
}

// A save on an existing file asks before replacing it; No brings the dialog back on that name.
TEST(FileDialog, SavingOverAnExistingFileAsksFirst) {
    const test::TempDir dir;
    const QString existing = dir.write(u"名单.txt"_qs, "old");
    const QString fresh = dir.filePath(u"新名单.txt"_qs);
    struct Case {
        const char* Name;
        TFileDialogKind Kind;
        QString Caption;
        std::vector<std::optional<QString>> Dialogs;  // each dialog's answer; nothing: Cancel
        std::vector<int> Boxes;                       // the answers to the questions
        QString Result;
        int Asked;
    };
    // Asked is how many boxes must appear, and an empty Result stands for Cancel.
    const Case cases[] = {
        {"a new file", TFileDialogKind::Save, {}, {fresh}, {}, fresh, 0},
        {"Yes", TFileDialogKind::Save, {}, {existing}, {IDYES}, existing, 1},
        {"No, then Cancel", TFileDialogKind::Save, {}, {existing, std::nullopt}, {IDNO}, {}, 1},
        {"No, then another name", TFileDialogKind::Save, {}, {existing, fresh}, {IDNO}, fresh, 1},
        {"No twice, then Yes",
         TFileDialogKind::Save,
         {},
         {existing, existing, existing},
         {IDNO, IDNO, IDYES},
         existing,
         3},
        {"the dialog's caption",
         TFileDialogKind::Save,
         u"备份"_qs,
         {existing},
         {IDYES},
         existing,
         1},
        {"an open dialog", TFileDialogKind::Open, {}, {existing}, {}, existing, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TRecordedMessageBoxes boxes;
        for (const int answer : c.Boxes)
            boxes.Answer(answer);
        TRecordedFileDialogs dialogs;
        for (const std::optional<QString>& answer : c.Dialogs) {
            if (answer)
                dialogs.Answer(*answer);
            else
                dialogs.Cancel();
        }
        TFileDialogRequest request;
        request.Caption = c.Caption;
        request.Filter = u"文本文件(*.txt)|*.txt"_qs;
        request.FileName = u"名单"_qs;
        const QString chosen = c.Kind == TFileDialogKind::Save ? PromptForSaveFile(request)
                                                               : PromptForOpenFile(request);
        EXPECT_EQ(chosen, c.Result);
        ASSERT_EQ(boxes.Count(), std::size_t(c.Asked));
        for (const TMessageBoxRequest& box : boxes.Requests()) {
            // With no caption in the request, the box uses the default save caption.
            EXPECT_EQ(box.Caption, c.Caption.isEmpty() ? u"另存为"_qs : c.Caption);
            EXPECT_EQ(box.Text, u"名单.txt 已存在。\n要替换它吗？"_qs);
            EXPECT_EQ(box.Icon, TMsgIcon::Warning);
            EXPECT_EQ(box.Buttons, TMsgButtons::YesNo);
        }
        ASSERT_EQ(dialogs.Requests().size(), c.Dialogs.size());
        // The first dialog opens on the request's name, and every dialog after a No opens on the
        // existing file's path.
        EXPECT_EQ(dialogs.Requests()[0].FileName, u"名单"_qs);
        for (std::size_t i = 1; i < dialogs.Requests().size(); ++i)
            EXPECT_EQ(dialogs.Requests()[i].FileName, existing) << "shown again on the name";
        // The existing file is never written, whatever the answers were.
        EXPECT_EQ(test::readFile(existing), "old");
    }
}

// The platform's dialog leaves the question to the box.
TEST(FileDialog, TheSaveDialogItselfDoesNotAsk) {
    const test::TempDir dir;
    const QString existing = dir.write(u"名单.txt"_qs, "old");
    TRecordedMessageBoxes boxes;
    boxes.Answer(IDNO);
    int shown = 0;
    const ScopedModalHook hook([&](QDialog& dialog) {
        auto& chooser = dynamic_cast<QFileDialog&>(dialog);
        // A dialog that asked itself would block here with a box of its own.
        if (++shown > 1 || !chooser.testOption(QFileDialog::DontConfirmOverwrite)) {
            dialog.reject();
            return;
        }
        chooser.selectFile(existing);
        dialog.accept();
    });
    EXPECT_EQ(PromptForSaveFile({}), QString());
    EXPECT_EQ(shown, 2);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().Text, u"名单.txt 已存在。\n要替换它吗？"_qs);
}

TEST(FileDialog, FolderChooserStartsAtTheRootWithoutAFolder) {
    const test::TempDir dir;
    const QString root = dir.filePath(u"root"_qs);
    ASSERT_TRUE(QDir().mkpath(root + u"/inside"_qs));
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QString startedIn;
    const ScopedModalHook hook([&](QDialog& dialog) {
        auto& chooser = dynamic_cast<QFileDialog&>(dialog);
        // Records the mode and start directory of the real chooser before picking a subfolder.
        mode = chooser.fileMode();
        startedIn = chooser.directory().absolutePath();
        chooser.selectFile(root + u"/inside"_qs);
        dialog.accept();  // the chooser's own accept, which checks the folder
    });
    TFileDialogRequest request;
    request.Caption = u"选择文件夹"_qs;
    request.Root = root;
    // The folder picked inside the root comes back, after the chooser opened in Directory mode at
    // the root.
    EXPECT_EQ(QDir(PromptForFolder(request)).absolutePath(), root + u"/inside"_qs);
    EXPECT_EQ(mode, QFileDialog::Directory);
    EXPECT_EQ(startedIn, root);
}

}  // namespace
}  // namespace yb
