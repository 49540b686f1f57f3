#pragma once

#include <QString>

namespace yb {

// Escapes text for an XML attribute value: & < > and the double quote become entities (the
// apostrophe stays). With charRefs clear a line feed that no carriage return precedes gets
// one, so that line breaks read as CR LF; with charRefs set tabs and carriage returns become
// character references and line feeds stay.
QString EscapeXML(QStringView text, bool charRefs);

}  // namespace yb
