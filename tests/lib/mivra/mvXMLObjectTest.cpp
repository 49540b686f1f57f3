/*
 * Tests the XML helpers: EscapeXML, TXMLGenerator writing either to a string or as GBK bytes to a
 * device, and TmvTreePersistent objects that render themselves through a map from class to element
 * name. TNode and TLeaf publish properties by overriding PublishedProperties, each appending to
 * its base's list, so attributes come out base-first; a property flagged false is left out of the
 * XML. The file also checks ancestry matched by class name, the two ownership modes of
 * TmvObjectList, and ClassNameOf.
 */
#include "lib/mivra/mvJALXML.h"
#include "lib/mivra/mvJALXMLGenerator.h"
#include "lib/mivra/mvXMLObject.h"

#include "platform/win/GbkCodec.h"
#include "platform/win/SysUtils.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace yb {
namespace {

TEST(mvJALXML, EscapeXML) {
    struct Case {
        const char16_t* text;
        bool charRefs;
        const char16_t* escaped;
    };
    // Without charRefs, a lone LF becomes CRLF while existing CR, CRLF and tab stay as they are;
    // with charRefs, tab and CR become numeric references and LF is kept. An apostrophe is never
    // escaped.
    const Case cases[] = {
        {u"a\"b&c<d>e'f", false, u"a&quot;b&amp;c&lt;d&gt;e'f"},
        {u"x\ny", false, u"x\r\ny"},
        {u"\nx", false, u"\r\nx"},
        {u"x\r\ny\tz\r", false, u"x\r\ny\tz\r"},
        {u"a\tb", true, u"a&#9;b"},
        {u"a\r\nb", true, u"a&#13;\nb"},
        {u"<&>", true, u"&lt;&amp;&gt;"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeXML(QString::fromUtf16(c.text), c.charRefs), QString::fromUtf16(c.escaped));
    }
}

TEST(mvJALXMLGenerator, NestedElementsIndentAndCloseByShape) {
    QString text;
    TXMLGenerator xml(text);
    xml.StartElement(QStringLiteral("root"));
    // Attribute names are trimmed before they are written.
    xml.AddAttribute(QStringLiteral(" a "), QStringLiteral("1"));
    xml.StartElement(QStringLiteral("child"));
    xml.AddAttribute(QStringLiteral("b"), QStringLiteral("x\ny"));
    xml.EndElement();
    xml.EndElement();
    // A child with no content closes as an empty tag; nested lines are indented two spaces and end
    // with a lone LF, while the attribute's LF became CRLF.
    EXPECT_EQ(text, u"<root a=\"1\">\n  <child b=\"x\r\ny\"/>\n</root>\n");
}

TEST(mvJALXMLGenerator, MisuseFailsAnAssertion) {
    QString text;
    TXMLGenerator xml(text);
    // Assertions fail for EndElement with nothing open, for an attribute with no element, for a
    // blank name, and for an attribute after a child has closed the start tag.
    EXPECT_THROW(xml.EndElement(), EAssertionFailed);
    EXPECT_THROW(xml.AddAttribute(QStringLiteral("a"), QString()), EAssertionFailed);
    xml.StartElement(QStringLiteral("e"));
    EXPECT_THROW(xml.AddAttribute(QStringLiteral("  "), QString()), EAssertionFailed);
    xml.StartElement(QStringLiteral("f"));
    xml.EndElement();
    EXPECT_THROW(xml.AddAttribute(QStringLiteral("late"), QString()), EAssertionFailed);
}

TEST(mvJALXMLGenerator, DeviceReceivesGbk) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Output to a device is encoded as GBK.
    TXMLGenerator xml(buffer);
    xml.StartElement(QStringLiteral("日志"));
    xml.EndElement();
    EXPECT_EQ(bytes, toGbk(u"<日志/>\n"));
}

class TNode : public TmvTreePersistent {
    YB_MV_CLASS(TNode, TmvTreePersistent)

public:
    QString Caption;

protected:
    // Appends to the base list, so inherited properties come first; the getters capture this, so
    // the list must not outlive the node.
    QList<TmvPropInfo> PublishedProperties() const override {
        auto list = TmvTreePersistent::PublishedProperties();
        list.append({QStringLiteral("Caption"), [this] { return QVariant(Caption); }});
        // Flagged false, so it never appears in the XML below.
        list.append({QStringLiteral("Hidden"), [] { return QVariant(1); }, false});
        return list;
    }
};

class TLeaf : public TNode {
    YB_MV_CLASS(TLeaf, TNode)

protected:
    QList<TmvPropInfo> PublishedProperties() const override {
        auto list = TNode::PublishedProperties();
        list.append({QStringLiteral("Size"), [] { return QVariant(42); }});
        // A getter that always throws; flagged false like Hidden, so it is absent from the XML and
        // rendering the tree still succeeds.
        list.append({QStringLiteral("Broken"),
                     []() -> QVariant { throw Exception(QStringLiteral("坏值")); }, false});
        return list;
    }
};

TEST(mvXMLObject, TreeRendersPropertiesInClassOrderAndChildren) {
    // Maps each class to its element name; both nodes need the map set before they can render.
    const TmvNodeMap map = {{&TNode::StaticClass(), QStringLiteral("node")},
                            {&TLeaf::StaticClass(), QStringLiteral("leaf")}};
    TNode root;
    root.SetDefinition(&map);
    root.Caption = QStringLiteral("根<1>");
    auto leaf = std::make_unique<TLeaf>();
    leaf->SetDefinition(&map);
    leaf->Caption = QStringLiteral("叶");
    // AddChild returns the new child's index.
    EXPECT_EQ(root.AddChild(std::move(leaf)), 0);
    EXPECT_EQ(root.AsXML(),
              u"<node Caption=\"根&lt;1&gt;\">\n  <leaf Caption=\"叶\" Size=\"42\"/>\n</node>\n");
    // Property names are looked up without case.
    EXPECT_EQ(root.Child(0)->GetPropText(QStringLiteral("size")), u"42");
}

TEST(mvXMLObject, PropertyAndDefinitionFailures) {
    TLeaf leaf;
    try {
        leaf.GetPropValue(QStringLiteral("Broken"));
        FAIL();
    } catch (const Exception& e) {
        // The getter's exception is rewrapped with the class and property names.
        EXPECT_EQ(e.Message(), u"获取“TLeaf.Broken”失败：坏值");
    }
    // The leaf has neither a map nor a name here, so AsXML asserts.
    EXPECT_THROW(leaf.AsXML(), EAssertionFailed);  // no name and no definition
    const TmvNodeMap map = {{&TNode::StaticClass(), QStringLiteral("node")}};
    leaf.SetDefinition(&map);
    try {
        // The map holds TNode but not TLeaf; an ancestor's entry is not used, so rendering fails
        // naming TLeaf.
        leaf.AsXML();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"没有定义类“TLeaf”对应的节点");
    }
}

TEST(mvClasses, InheritsFromByNameComparesNamesWithoutCase) {
    // A class of the same name defined apart (as in another module) is recognised.
    struct TOtherNode : public TmvObject {
        const TmvClass& ClassType() const override {
            // A separate class chain whose middle class has TmvTreePersistent's name in different
            // case.
            static const TmvClass persistent{"tmvTreePersistent", &TmvObject::StaticClass()};
            static const TmvClass own{"TOtherNode", &persistent};
            return own;
        }
    };
    const TOtherNode other;
    const TLeaf leaf;
    EXPECT_TRUE(InheritsFromByName(&other, TmvTreePersistent::StaticClass()));
    EXPECT_TRUE(InheritsFromByName(&leaf, TNode::StaticClass()));
    EXPECT_FALSE(InheritsFromByName(&leaf, TmvObjectList::StaticClass()));
    EXPECT_FALSE(InheritsFromByName(&leaf, TmvObject::StaticClass()));  // TObject never matches
    // A null object gives false instead of throwing.
    EXPECT_FALSE(InheritsFromByName(nullptr, TNode::StaticClass()));
}

TEST(mvClasses, ObjectListOwnership) {
    // true makes an owning list, which accepts only unique_ptr items.
    TmvObjectList owning(true);
    EXPECT_EQ(owning.Add(std::make_unique<TNode>()), 0);
    owning.Insert(0, std::make_unique<TLeaf>());
    EXPECT_EQ(owning.Items(0)->ClassName(), u"TLeaf");
    // RemoveAt hands ownership of the item back to the caller.
    const std::unique_ptr<TmvObject> taken = owning.RemoveAt(1);
    EXPECT_EQ(taken->ClassName(), u"TNode");
    EXPECT_EQ(owning.Count(), 1);
    TNode kept;
    // An owning list refuses a plain reference, and a referring list refuses a unique_ptr.
    EXPECT_THROW(owning.Add(kept), EAssertionFailed);
    // An index past the end throws.
    EXPECT_THROW(owning.Items(1), Exception);

    TmvObjectList referring(false);
    referring.Add(kept);
    referring.Delete(0);
    EXPECT_EQ(referring.Count(), 0);
    EXPECT_THROW(referring.Add(std::make_unique<TNode>()), EAssertionFailed);
}

TEST(mvClasses, ClassNameOfDropsNamespaces) {
    const TLeaf leaf;
    EXPECT_EQ(ClassNameOf(leaf), u"TLeaf");
    // A type_info also works, and std:: is dropped from the name.
    EXPECT_EQ(ClassNameOf(typeid(std::runtime_error)), u"runtime_error");
}

}  // namespace
}  // namespace yb
