#pragma once

#include "platform/win/ScopedOverride.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace yb {

enum class TFileDialogKind { Save, Open, Folder };

struct TFileDialogRequest {
    TFileDialogKind Kind = TFileDialogKind::Save;
    QString Caption;
    // Pairs of description and patterns joined by "|": "Excel文件(*.xls)|*.xls".
    QString Filter;
    // Without a dot; given to a chosen name that has no extension.
    QString DefaultExt;
    QString FileName;
    // Folder chooser only: where it starts when `FileName` (the initial folder) is empty.
    QString Root;
};

// The save dialog: the chosen path, empty on Cancel. An existing file is chosen only when the
// question "<file name> 已存在。" / "要替换它吗？" (a warning box captioned as the dialog,
// "另存为" without a caption) is answered Yes; No shows the dialog again on that name.
QString PromptForSaveFile(const TFileDialogRequest& request);
// The open dialog, existing files only: the chosen path, empty on Cancel.
QString PromptForOpenFile(const TFileDialogRequest& request);

// The folder chooser, existing folders only: the chosen folder, empty on Cancel.
QString PromptForFolder(const TFileDialogRequest& request);

// The filter as Qt writes it: "Excel文件(*.xls) (*.xls)", entries joined by ";;".
QString QtFileFilter(const QString& filter);
// The path with the default extension when its name has none.
QString WithDefaultExt(const QString& path, const QString& defaultExt);

// The seam for tests: the presenter answers the dialog with a path, or nothing for Cancel.
// The default extension is still given to the answer, and the replace question still goes
// through the message boxes.
using FileDialogPresenter = std::function<std::optional<QString>(const TFileDialogRequest&)>;

class ScopedFileDialogPresenter : public TScopedOverride<FileDialogPresenter> {
public:
    explicit ScopedFileDialogPresenter(FileDialogPresenter presenter);
};

// Records every dialog and answers the next one with a path, or Cancel when none is queued.
class TRecordedFileDialogs {
public:
    TRecordedFileDialogs();
    TRecordedFileDialogs(const TRecordedFileDialogs&) = delete;
    TRecordedFileDialogs& operator=(const TRecordedFileDialogs&) = delete;

    void Answer(const QString& path) { answers_.emplace_back(path); }
    void Cancel() { answers_.emplace_back(std::nullopt); }
    const std::vector<TFileDialogRequest>& Requests() const { return requests_; }

private:
    std::vector<TFileDialogRequest> requests_;
    std::vector<std::optional<QString>> answers_;
    std::size_t next_ = 0;
    ScopedFileDialogPresenter scope_;
};

}  // namespace yb
