#pragma once

#include <QString>

namespace yb {

// The library's application object: the title that boxes fall back to.
class TApplication {
public:
    const QString& Title() const { return title_; }
    void SetTitle(QString title) { title_ = std::move(title); }
    // Lets the application handle its pending events.
    void ProcessMessages();

private:
    QString title_;
};

TApplication& Application();

}  // namespace yb
