#include "platform/ui/WebBrowser.h"

#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/ShellOpen.h"

#include <QUrl>

namespace yb {

namespace {

constexpr QStringView kBlank = u"about:blank";

}  // namespace

TWebBrowser::TWebBrowser(QWidget* parent) : QTextBrowser(parent) {
    setContextMenuPolicy(Qt::NoContextMenu);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    // Links leave the panel for the desktop; the notice stays shown.
    connect(this, &QTextBrowser::anchorClicked, this, Guarded([](const QUrl& url) {
                ShellOpen({url.toString(), {}});
            }));
}

void TWebBrowser::Navigate(const QString& url) {
    if (url == kBlank) {
        location_ = url;
        html_.clear();
        clear();
        return;
    }
    ShellOpen({url, {}});
}

void TWebBrowser::LoadHtml(const QString& html) {
    if (!HasDocument()) Navigate(kBlank.toString());
    html_ = html;
    setHtml(html);
}

void TWebBrowser::SetZoom(int level) {
    // Levels 0..4 as the browser's text sizes: smallest, smaller, medium, larger, largest.
    static constexpr qreal kPoints[] = {7.0, 8.0, 9.0, 11.0, 13.0};
    zoom_ = qBound(0, level, 4);
    QFont font = document()->defaultFont();
    font.setPointSizeF(kPoints[zoom_]);
    document()->setDefaultFont(font);
}

}  // namespace yb
