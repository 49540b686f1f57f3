#pragma once

// The web-browser control as the program uses it: a panel that shows one HTML text at a
// time, opens links with the desktop, never shows a context menu, and can be emptied.

#include <QString>
#include <QTextBrowser>

namespace yb {

class TWebBrowser : public QTextBrowser {
public:
    explicit TWebBrowser(QWidget* parent = nullptr);

    // "about:blank" empties the panel; other addresses are handed to the desktop.
    void Navigate(const QString& url);
    const QString& LocationURL() const { return location_; }
    // Whether a document is loaded (after the first navigation).
    bool HasDocument() const { return !location_.isEmpty(); }
    // Shows the HTML text as it is.
    void LoadHtml(const QString& html);
    const QString& Html() const { return html_; }
    // 0 is the smallest text, 2 the normal size.
    void SetZoom(int level);
    int Zoom() const { return zoom_; }

private:
    QString location_;
    QString html_;
    int zoom_ = 2;
};

}  // namespace yb
