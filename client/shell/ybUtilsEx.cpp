#include "client/shell/ybUtilsEx.h"

#include "platform/ui/MessageBox.h"

namespace yb {

namespace {

const QString kHintCaption = QStringLiteral("提示");

bool isGbkLeadByte(unsigned char byte) {
    return byte >= 0x81 && byte <= 0xFE;
}

bool isSign(QChar c) {
    return c == u'+' || c == u'-';
}

}  // namespace

bool AskYesNo(const QString& text) {
    return ShowMessageBox({kHintCaption, text, TMsgIcon::None, TMsgButtons::YesNo}) == IDYES;
}

void ShowExceptionMessage(const Exception& error) {
    const QString text = error.Message().isEmpty() ? QStringLiteral("未知异常！") : error.Message();
    ShowMessageBox({kHintCaption, text, TMsgIcon::Error, TMsgButtons::Ok});
}

int CountMbcsChars(QByteArrayView gbkText) {
    int count = 0;
    qsizetype pos = 0;
    const qsizetype size = gbkText.size();
    while (pos < size && gbkText[pos] != '\0') {
        // A lead byte takes its trail byte along unless the text ends there.
        const bool pair = isGbkLeadByte(static_cast<unsigned char>(gbkText[pos])) &&
                          pos + 1 < size && gbkText[pos + 1] != '\0';
        pos += pair ? 2 : 1;
        ++count;
    }
    return count;
}

bool IsNumberText(const QString& text) {
    QStringView rest = QStringView(text).trimmed();
    if (rest.isEmpty()) return false;
    if (isSign(rest.front())) {
        rest = rest.mid(1);
        if (rest.isEmpty()) return false;
    }
    qsizetype pointAt = -1;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        if (c == u'.') {
            if (pointAt >= 0) return false;
            pointAt = i;
        } else if (c < u'0' || c > u'9') {
            return false;
        }
    }
    if (pointAt == rest.size() - 1) return false;
    if (rest.front() == u'0') {
        const QStringView integral = pointAt >= 0 ? rest.left(pointAt) : rest;
        if (integral.mid(1).contains(u'0')) return false;
    }
    return true;
}

QString NormalizeMobileListEx(const QString& text) {
    QString result = text;
    result.replace(QChar(0xFF0C), u',');
    while (result.endsWith(u','))
        result.chop(1);
    return result;
}

bool IsNumberKeyAllowed(const QString& text, QChar key, int caret, bool allowDot) {
    if ((key >= u'0' && key <= u'9') || key == QChar(0)) return true;
    if (isSign(key)) return text.isEmpty() || (caret == 0 && !isSign(text.front()));
    if (key == u'.') return allowDot && !text.contains(u'.');
    return false;
}

}  // namespace yb
