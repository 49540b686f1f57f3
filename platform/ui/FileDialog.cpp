/*
 * Shows the save, open and folder dialogs and asks about replacing a file. Each public prompt
 * copies the request, sets its kind and calls prompt, which loops over choose. choose asks the
 * presenter when one is installed, and otherwise runs a modal QFileDialog. For a save whose path
 * already exists, prompt asks through the message boxes and, on No, shows the dialog again at that
 * path. The presenter is one static slot that ScopedFileDialogPresenter overrides while it lives.
 */
#include "platform/ui/FileDialog.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace yb {

namespace {

FileDialogPresenter& presenterOverride() {
    static FileDialogPresenter instance;
    return instance;
}

QString replaceQuestion(const QString& path) {
    return QStringLiteral("%1 已存在。\n要替换它吗？").arg(QFileInfo(path).fileName());
}

// The dialog once: the chosen path, empty on Cancel.
QString choose(const TFileDialogRequest& request) {
    if (const FileDialogPresenter& presenter = presenterOverride()) {
        const std::optional<QString> answer = presenter(request);
        // An empty answer counts as Cancel, just like no answer.
        if (!answer || answer->isEmpty()) return {};
        // Only a presenter's answer is given the extension here; the real dialog adds it through
        // setDefaultSuffix below.
        return request.Kind == TFileDialogKind::Save ? WithDefaultExt(*answer, request.DefaultExt)
                                                     : *answer;
    }
    QFileDialog dialog(QApplication::activeWindow(), request.Caption);
    dialog.setNameFilter(QtFileFilter(request.Filter));
    dialog.setDefaultSuffix(request.DefaultExt);
    if (!request.FileName.isEmpty()) dialog.selectFile(request.FileName);
    if (request.Kind == TFileDialogKind::Folder) {
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        // The folder chooser starts at FileName, or at Root when FileName is empty.
        dialog.setDirectory(request.FileName.isEmpty() ? request.Root : request.FileName);
    } else if (request.Kind == TFileDialogKind::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Replacing is asked afterwards, through the message boxes.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (ExecModal(dialog) != QDialog::Accepted) return {};
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.front();
}

QString prompt(const TFileDialogRequest& request) {
    TFileDialogRequest shown = request;
    for (;;) {
        const QString path = choose(shown);
        // A cancel, an open, a folder, or a save to a new path returns at once; only an existing
        // save target is asked about.
        if (path.isEmpty() || shown.Kind != TFileDialogKind::Save || !QFileInfo::exists(path))
            return path;
        const QString caption = shown.Caption.isEmpty() ? QStringLiteral("另存为") : shown.Caption;
        if (ShowMessageBox(
                {caption, replaceQuestion(path), TMsgIcon::Warning, TMsgButtons::YesNo}) == IDYES)
            return path;
        // No: the dialog comes back on the same name.
        shown.FileName = path;
    }
}

}  // namespace

QString QtFileFilter(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    // The parts are read as description and pattern pairs, and a description left without patterns
    // is dropped. For example, "Excel文件(*.xls)|*.xls;*.xlsx" becomes "Excel文件(*.xls) (*.xls
    // *.xlsx)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        entries.append(QStringLiteral("%1 (%2)").arg(parts[i], patterns));
    }
    return entries.join(QStringLiteral(";;"));
}

QString WithDefaultExt(const QString& path, const QString& defaultExt) {
    // Example: "report" with "xls" gives "report.xls", while "report.txt" is returned unchanged.
    if (defaultExt.isEmpty() || !QFileInfo(path).suffix().isEmpty()) return path;
    return path + u'.' + defaultExt;
}

QString PromptForSaveFile(const TFileDialogRequest& request) {
    TFileDialogRequest save = request;
    save.Kind = TFileDialogKind::Save;
    return prompt(save);
}

QString PromptForOpenFile(const TFileDialogRequest& request) {
    TFileDialogRequest open = request;
    open.Kind = TFileDialogKind::Open;
    return prompt(open);
}

QString PromptForFolder(const TFileDialogRequest& request) {
    TFileDialogRequest folder = request;
    folder.Kind = TFileDialogKind::Folder;
    return prompt(folder);
}

ScopedFileDialogPresenter::ScopedFileDialogPresenter(FileDialogPresenter presenter)
    : TScopedOverride(presenterOverride(), std::move(presenter)) {}

// scope_ is declared after the vectors its lambda uses, so it is built after them and destroyed
// before them.
TRecordedFileDialogs::TRecordedFileDialogs()
    : scope_([this](const TFileDialogRequest& request) -> std::optional<QString> {
          requests_.push_back(request);
          // Once the queue runs out, each further dialog is cancelled, and next_ stops advancing.
          if (next_ >= answers_.size()) return std::nullopt;
          return answers_[next_++];
      }) {}

}  // namespace yb
