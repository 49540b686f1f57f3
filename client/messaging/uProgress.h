#pragma once

// The shared progress window of long loops (merging receivers, importing, saving).

#include <QDialog>
#include <QElapsedTimer>
#include <QString>

#include <memory>

namespace Ui {
class TfrmProgress;
}

namespace yb {

class TfrmProgress : public QDialog {
public:
    explicit TfrmProgress(QWidget* parent = nullptr);
    ~TfrmProgress() override;

    int Maximum() const;
    int Position() const;
    // True when the bar was drawn anew.
    bool SetProgress(int maximum, int position);
    // True unless another window of the application is active over it.
    bool OnTop() const;

private:
    static constexpr int kPaintIntervalMs = 20;

    std::unique_ptr<Ui::TfrmProgress> ui_;
    int maximum_ = 0;
    int position_ = 0;
    QElapsedTimer painted_;
};

// The first call opens the window with the caption and disables the window that is active
// then; every call sets the bar, and a call that moves it brings the window back up when
// another window of the application is over it; when the position reaches the maximum the
// window goes and the disabled window is enabled again. Never throws.
void ShowProgress(const QString& caption, int maximum, int position);

// The open progress window, or null.
TfrmProgress* ProgressWindow();

}  // namespace yb
