#pragma once

#include "lib/mivra/mvClasses.h"
#include "lib/mivra/mvJALXMLGenerator.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QIODevice;

namespace yb {

// The writer that tree objects render themselves with.
class TmvXMLWriter : public TXMLGenerator {
public:
    using TXMLGenerator::TXMLGenerator;
};

// Maps classes to element names, in order.
using TmvNodeMap = std::vector<std::pair<const TmvClass*, QString>>;

// The element name registered for a class (exact class, first entry wins); empty when none.
QString FindNodeName(const TmvNodeMap& map, const TmvClass& type);

// A property that a tree object publishes: it becomes an attribute of the object's element
// when it can be written.
struct TmvPropInfo {
    QString Name;
    std::function<QVariant()> Get;
    bool Writable = true;
};

// An object whose published properties become the attributes of its XML element and whose
// children become nested elements.
class TmvTreePersistent : public TmvObject {
    YB_MV_CLASS(TmvTreePersistent, TmvObject)

public:
    TmvTreePersistent();

    // Not owned; needed only when NodeName is empty.
    const TmvNodeMap* Definition() const { return definition_; }
    void SetDefinition(const TmvNodeMap* definition) { definition_ = definition; }
    const QString& NodeName() const { return nodeName_; }
    void SetNodeName(QString name) { nodeName_ = std::move(name); }

    int ChildCount() const { return children_.Count(); }
    TmvTreePersistent* Child(int index) const;
    virtual int AddChild(std::unique_ptr<TmvTreePersistent> child);

    // Raises "获取“<class>.<property>”失败：<reason>" when the property can't be read.
    QVariant GetPropValue(const QString& name) const;
    QString GetPropText(const QString& name) const;

    QString AsXML();
    // Writes the element as GBK bytes.
    void SaveToStream(QIODevice& stream);
    void WriteTo(TXMLGenerator& generator);

protected:
    // The published properties in order: a descendant appends its own to its parent's list.
    virtual QList<TmvPropInfo> PublishedProperties() const { return {}; }

private:
    const TmvNodeMap* definition_ = nullptr;
    QString nodeName_;
    TmvObjectList children_{true};
};

}  // namespace yb
