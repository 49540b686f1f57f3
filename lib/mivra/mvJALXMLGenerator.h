#pragma once

#include <QString>
#include <QStringList>

class QIODevice;

namespace yb {

// A forward-only XML writer that indents nested elements by two blanks. A start tag stays
// open for attributes until a child starts or the element ends; an element without children
// closes as "<name .../>". Every tag line ends with one line feed.
//
// The target is either a device, which receives GBK bytes, or a text. Neither is owned.
class TXMLGenerator {
public:
    explicit TXMLGenerator(QIODevice& stream);
    explicit TXMLGenerator(QString& text);
    virtual ~TXMLGenerator() = default;
    TXMLGenerator(const TXMLGenerator&) = delete;
    TXMLGenerator& operator=(const TXMLGenerator&) = delete;

    void StartElement(const QString& name);
    // Needs a start tag still open and a non-blank name (EAssertionFailed otherwise).
    void AddAttribute(const QString& name, const QString& value);
    // Needs an open element (EAssertionFailed otherwise).
    void EndElement();

    int Indent() const { return indent_; }

protected:
    void WriteIndented(QStringView text, int indent);
    void WriteLineEnd();

private:
    void closeStartTag();
    void write(QStringView text);

    QIODevice* stream_ = nullptr;
    QString* text_ = nullptr;
    int indent_ = 0;
    QStringList elementStack_;
    bool tagOpen_ = false;
};

}  // namespace yb
