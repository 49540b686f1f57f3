#include "client/shell/ybDataModule.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

namespace yb {

namespace {

// A 16 x 16 envelope, drawn so that no image file has to ship.
QIcon envelope(const QColor& paper, const QColor& line) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(line);
    painter.setBrush(paper);
    painter.drawRect(1, 3, 13, 9);
    painter.drawLine(1, 3, 8, 9);
    painter.drawLine(8, 9, 14, 3);
    return QIcon(pixmap);
}

}  // namespace

TdmCommon::TdmCommon(QObject* owner) : QObject(owner) {
    setObjectName(QStringLiteral("dmCommon"));
    imlTrayIcon = {envelope(QColor(0xFF, 0xFF, 0xFF), QColor(0x1F, 0x5F, 0xA0)),
                   envelope(QColor(0xFF, 0xD8, 0x40), QColor(0xC0, 0x30, 0x20))};
}

TdmCommon& GetCommonModule() {
    static QPointer<TdmCommon> module;
    if (!module) module = new TdmCommon(QCoreApplication::instance());  // NOLINT: Qt owns it
    return *module;
}

}  // namespace yb
