#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

namespace yb {

// The library's application object: the title that boxes fall back to, and the host's
// window that owns the library's windows.
class TApplication {
public:
    const QString& Title() const { return title_; }
    void SetTitle(QString title) { title_ = std::move(title); }
    // Lets the application handle its pending events.
    void ProcessMessages();

    // The application window: the host's main window when it is a window of this process,
    // else null (also once the host has destroyed it). Windows use it as their owner.
    QWidget* Window() const { return window_.data(); }
    void SetWindow(QWidget* window) { window_ = window; }

private:
    QString title_;
    QPointer<QWidget> window_;
};

TApplication& Application();

}  // namespace yb
