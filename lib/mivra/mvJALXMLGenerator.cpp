/*
 * Writes XML forward-only, either into a text or as GBK bytes into a device. An open-tag flag and
 * a stack of element names decide how each element closes. StartElement first closes a pending
 * start tag. AddAttribute appends to the start tag while it is still open, so attributes must come
 * before any child. EndElement writes "/>" while the tag is open, and otherwise an indented end
 * tag.
 */
#include "lib/mivra/mvJALXMLGenerator.h"

#include "lib/mivra/mvJALXML.h"
#include "platform/win/GbkCodec.h"
#include "platform/win/SysUtils.h"

#include <QIODevice>

namespace yb {

TXMLGenerator::TXMLGenerator(QIODevice& stream) : stream_(&stream) {}

TXMLGenerator::TXMLGenerator(QString& text) : text_(&text) {}

void TXMLGenerator::write(QStringView text) {
    if (text_) {
        text_->append(text);
    } else {
        // Each piece is encoded and written as it comes; nothing is buffered.
        stream_->write(toGbk(text));
    }
}

void TXMLGenerator::WriteIndented(QStringView text, int indent) {
    write(QString(indent, u' '));
    write(text);
}

void TXMLGenerator::WriteLineEnd() {
    write(u"\n");
}

void TXMLGenerator::closeStartTag() {
    if (!tagOpen_) return;
    write(u">");
    WriteLineEnd();
    tagOpen_ = false;
}

void TXMLGenerator::StartElement(const QString& name) {
    closeStartTag();
    // indent_ rises only after the tag is written, so the children of this element sit two blanks
    // deeper than it.
    WriteIndented(QString(u'<' + name), indent_);
    indent_ += 2;
    elementStack_.append(name);
    tagOpen_ = true;
}

void TXMLGenerator::AddAttribute(const QString& name, const QString& value) {
    const QString trimmed = name.trimmed();
    YB_ASSERT(!trimmed.isEmpty());
    YB_ASSERT(!elementStack_.isEmpty() && tagOpen_);
    write(QString(u' ' + trimmed + QStringLiteral("=\"") + EscapeXML(value, false) + u'"'));
}

void TXMLGenerator::EndElement() {
    YB_ASSERT(!elementStack_.isEmpty());
    if (tagOpen_) {
        write(u"/>");
    } else {
        // indent_ - 2 is the indent that the matching start tag had.
        WriteIndented(QStringLiteral("</") + elementStack_.last() + u'>', indent_ - 2);
    }
    WriteLineEnd();
    tagOpen_ = false;
    indent_ -= 2;
    elementStack_.removeLast();
}

}  // namespace yb
