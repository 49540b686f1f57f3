/*
 * A vertical accordion: the bar stacks headers in one layout, and each header is a caption tool
 * button above a panel of buttons. Clicking a caption calls OpenHeader, which shows that header's
 * panel and hides the rest, and only the open header stretches to fill the bar. The bar reaches
 * into each header's panel layout to set the left button space, both when a header is added and
 * when the space changes.
 */
#include "platform/ui/OutlookBar.h"

#include <QVBoxLayout>

namespace yb {

TgaOutlookButton::TgaOutlookButton(QWidget* parent) : QToolButton(parent) {
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(true);
    setIconSize({kOutlookButtonImageSize, kOutlookButtonImageSize});
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

TgaOutlookHeader::TgaOutlookHeader(QWidget* parent)
    : QWidget(parent),
      caption_(new QToolButton(this)),  // NOLINT: owned by the header
      panel_(new QWidget(this)),        // NOLINT: owned by the header
      panelLayout_(new QVBoxLayout(panel_)) {
    auto* layout = new QVBoxLayout(this);  // NOLINT: owned by the header
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    caption_->setObjectName(QStringLiteral("CaptionButton"));
    caption_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    caption_->setIconSize({kOutlookHeaderImageSize, kOutlookHeaderImageSize});
    caption_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(caption_);
    layout->addWidget(panel_, 1);
    panelLayout_->setSpacing(2);
    panelLayout_->addStretch(1);
    panel_->setAutoFillBackground(true);
    panel_->hide();
}

QString TgaOutlookHeader::Caption() const {
    return caption_->text();
}

void TgaOutlookHeader::SetCaption(const QString& caption) {
    caption_->setText(caption);
}

void TgaOutlookHeader::SetImage(const QIcon& image) {
    caption_->setIcon(image);
}

TgaOutlookButton* TgaOutlookHeader::AddButton(const QString& name, const QString& caption,
                                              const QString& hint, const QIcon& image) {
    auto* button = new TgaOutlookButton(panel_);  // NOLINT: owned by the header's panel
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setIcon(image);
    // The constructor left a stretch as the layout's last item; inserting at count() - 1 keeps
    // every button above it, in the order added. With one button in place, count() is 2 and the
    // new button goes to index 1.
    panelLayout_->insertWidget(panelLayout_->count() - 1, button);
    buttons_.append(button);
    return button;
}

TgaOutlookButton* TgaOutlookHeader::Button(const QString& name) const {
    for (TgaOutlookButton* button : buttons_)
        if (button->objectName() == name) return button;
    return nullptr;
}

bool TgaOutlookHeader::IsOpen() const {
    // isHidden rather than isVisible, so a header counts as open after SetOpen(true) even while
    // the bar itself is not shown yet.
    return !panel_->isHidden();
}

void TgaOutlookHeader::SetOpen(bool open) {
    panel_->setVisible(open);
    // The open header takes the bar's free height.
    setSizePolicy(QSizePolicy::Preferred, open ? QSizePolicy::Expanding : QSizePolicy::Fixed);
}

void TgaOutlookHeader::SetBackgroundColor(const QColor& color) {
    background_ = color;
    QPalette palette = panel_->palette();
    palette.setColor(QPalette::Window, color);
    panel_->setPalette(palette);
}

TgaOutlookBar::TgaOutlookBar(QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)) {  // NOLINT: owned by the bar
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(1);
}

TgaOutlookHeader* TgaOutlookBar::CreateHeader() {
    return new TgaOutlookHeader(this);  // NOLINT: owned by the bar
}

TgaOutlookHeader* TgaOutlookBar::AddHeader(const QString& name, const QString& caption,
                                           const QIcon& image) {
    TgaOutlookHeader* header = CreateHeader();
    // This makes a header from an overriding CreateHeader a child of the bar even if it was made
    // without a parent.
    header->setParent(this);
    header->setObjectName(name);
    header->SetCaption(caption);
    header->SetImage(image);
    header->panelLayout_->setContentsMargins(leftButtonSpace_, 2, 2, 2);
    layout_->addWidget(header);
    headers_.append(header);
    connect(header->CaptionButton(), &QToolButton::clicked, this,
            [this, header] { OpenHeader(header); });
    // A new header starts closed, so OpenedHeader returns null until a caption is clicked or
    // OpenHeader is called.
    header->SetOpen(false);
    return header;
}

TgaOutlookHeader* TgaOutlookBar::Header(const QString& name) const {
    for (TgaOutlookHeader* header : headers_)
        if (header->objectName() == name) return header;
    return nullptr;
}

void TgaOutlookBar::OpenHeader(TgaOutlookHeader* header) {
    // A header not in the bar, or null, closes all of them.
    for (TgaOutlookHeader* each : headers_)
        each->SetOpen(each == header);
}

TgaOutlookHeader* TgaOutlookBar::OpenedHeader() const {
    // The first open header in list order, or null when none is open.
    for (TgaOutlookHeader* header : headers_)
        if (header->IsOpen()) return header;
    return nullptr;
}

// Only the left margin follows the space; the other three stay 2, as AddHeader sets them.
void TgaOutlookBar::SetLeftButtonSpace(int space) {
    leftButtonSpace_ = space;
    for (TgaOutlookHeader* header : headers_)
        header->panelLayout_->setContentsMargins(space, 2, 2, 2);
}

}  // namespace yb
