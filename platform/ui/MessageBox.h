#pragma once

#include "platform/win/ScopedOverride.h"

#include <QString>

#include <functional>
#include <vector>

namespace yb {

// Box results as the system's message box returns them.
enum TModalResult : int {
    IDOK = 1,
    IDCANCEL = 2,
    IDABORT = 3,
    IDRETRY = 4,
    IDIGNORE = 5,
    IDYES = 6,
    IDNO = 7
};

enum class TMsgIcon { None, Information, Warning, Error, Question };
enum class TMsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };

struct TMessageBoxRequest {
    QString Caption;
    QString Text;
    TMsgIcon Icon = TMsgIcon::None;
    TMsgButtons Buttons = TMsgButtons::Ok;
};

// Shows a box and returns its result. Every box of the system goes through here.
// Without a presenter set, a real modal QMessageBox owned by the active window is shown.
int ShowMessageBox(const TMessageBoxRequest& request);

// The seam for tests: the presenter sees every request and answers it.
using MessageBoxPresenter = std::function<int(const TMessageBoxRequest&)>;

class ScopedMessageBoxPresenter : public TScopedOverride<MessageBoxPresenter> {
public:
    explicit ScopedMessageBoxPresenter(MessageBoxPresenter presenter);
};

// Records every box and answers from a script (in order); once the script is used up it
// answers the box's default: OK, or Yes for questions.
class TRecordedMessageBoxes {
public:
    TRecordedMessageBoxes();
    ~TRecordedMessageBoxes();
    TRecordedMessageBoxes(const TRecordedMessageBoxes&) = delete;
    TRecordedMessageBoxes& operator=(const TRecordedMessageBoxes&) = delete;

    void Answer(int result) { answers_.push_back(result); }
    const std::vector<TMessageBoxRequest>& Requests() const { return requests_; }
    const TMessageBoxRequest& Last() const { return requests_.back(); }
    std::size_t Count() const { return requests_.size(); }
    void Clear() { requests_.clear(); }

private:
    std::vector<TMessageBoxRequest> requests_;
    std::vector<int> answers_;
    std::size_t nextAnswer_ = 0;
    ScopedMessageBoxPresenter scope_;
};

}  // namespace yb
