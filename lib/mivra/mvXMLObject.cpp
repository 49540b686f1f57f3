/*
 * Renders a tree of objects as XML. WriteTo opens an element named after the object and adds each
 * writable published property as a text attribute. It then recurses into the children in index
 * order and closes the element. AsXML and SaveToStream wrap this with a writer on a string or a
 * stream.
 */
#include "lib/mivra/mvXMLObject.h"

#include "platform/win/SysUtils.h"
#include "platform/win/Variants.h"

namespace yb {

// Matches by class identity only, so a subclass with no entry of its own gets no name even when
// its parent has one.
QString FindNodeName(const TmvNodeMap& map, const TmvClass& type) {
    for (const auto& [key, name] : map) {
        if (key == &type) return name;
    }
    return {};
}

TmvTreePersistent::TmvTreePersistent() = default;

TmvTreePersistent* TmvTreePersistent::Child(int index) const {
    // The cast relies on AddChild accepting only TmvTreePersistent children.
    return static_cast<TmvTreePersistent*>(children_.Items(index));
}

int TmvTreePersistent::AddChild(std::unique_ptr<TmvTreePersistent> child) {
    return children_.Add(std::unique_ptr<TmvObject>(std::move(child)));
}

QVariant TmvTreePersistent::GetPropValue(const QString& name) const {
    // The lambda always throws; its QVariant return type only lets it stand in return statements.
    // Names match case-insensitively, and the first match is used.
    const auto fail = [&](const QString& reason) -> QVariant {
        throw Exception(Format(u"获取“%s.%s”失败：%s", {ClassName(), name, reason}));
    };
    for (const TmvPropInfo& prop : PublishedProperties()) {
        if (prop.Name.compare(name, Qt::CaseInsensitive) != 0) continue;
        try {
            return prop.Get();
        } catch (const Exception& e) {
            return fail(e.Message());
        } catch (const std::exception& e) {
            return fail(QString::fromUtf8(e.what()));
        }
    }
    return fail(QStringLiteral("属性“%1”不存在").arg(name));
}

QString TmvTreePersistent::GetPropText(const QString& name) const {
    return VarToStr(GetPropValue(name));
}

void TmvTreePersistent::WriteTo(TXMLGenerator& generator) {
    if (nodeName_.isEmpty()) {
        YB_ASSERT(definition_ != nullptr);
        // The found name is stored in nodeName_, so the map is consulted only on the first write.
        nodeName_ = FindNodeName(*definition_, ClassType());
        if (nodeName_.isEmpty()) {
            throw Exception(Format(u"没有定义类“%s”对应的节点", {ClassName()}));
        }
    }
    generator.StartElement(nodeName_);
    for (const TmvPropInfo& prop : PublishedProperties()) {
        if (prop.Writable) generator.AddAttribute(prop.Name, GetPropText(prop.Name));
    }
    for (int i = 0; i < ChildCount(); ++i)
        Child(i)->WriteTo(generator);
    generator.EndElement();
}

QString TmvTreePersistent::AsXML() {
    QString text;
    TmvXMLWriter writer(text);
    WriteTo(writer);
    return text;
}

void TmvTreePersistent::SaveToStream(QIODevice& stream) {
    TmvXMLWriter writer(stream);
    WriteTo(writer);
}

}  // namespace yb
