/*
 * Tests how TtlFilterCriteria is streamed. The binary image is written by WriteData and read by
 * ReadData, and the component form is built by ComponentForm and read by ReadComponentForm. Golden
 * vectors are written and read back both ways, and their names and bytes must equal the list
 * DocumentedVectors returns. Other tests cover the round trip of a nested tree, an image without
 * the leading marker and damaged images. Damaged images must raise and leave an empty AND root
 * behind. Change events on Assign and reading of the component form are checked as well.
 */
#include "DocumentedVectors.h"
#include "FilterTestCriteria.h"

#include "lib/UIclassic/core/utlDbConsts.h"
#include "lib/UIclassic/core/utlVariant.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

using test::ComponentForm;
using test::ReadComponentForm;
using test::TestFilterCriteria;

QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text));
}

// The image is the value used to compare two trees here: equal bytes mean equal criteria.
QByteArray image(const TtlFilterCriteria& criteria) {
    TMemoryStream stream;
    criteria.WriteData(stream);
    return stream.Bytes();
}

void readImage(TtlFilterCriteria& criteria, const QByteArray& bytes) {
    TMemoryStream stream(bytes);
    criteria.ReadData(stream);
}

// The criteria of the data controller store their tree as the defined property "Criteria".
class StoredTreeCriteria : public TestFilterCriteria {
protected:
    // The last field decides whether the property is stored: only when the root operator is not
    // AND or the tree has items. Default criteria therefore write no Criteria entry, as the
    // "default criteria" vector shows.
    void DefineProperties(std::vector<TtlFilterDefinedProperty>& properties) override {
        properties.push_back({u"Criteria"_s, [this](TStream& s) { ReadData(s); },
                              [this](TStream& s) { WriteData(s); },
                              Root().BoolOperator() != fboAnd || !IsEmpty()});
    }
};

// Adds a NOT OR group under the root that holds one BETWEEN condition with display text "1;5".
void buildNotOrBetween(TtlFilterCriteria& criteria) {
    TtlFilterCriteriaItemList* group = criteria.Root().AddItemList(fboNotOr);
    criteria.AddItem(group, TestFilterCriteria::A(), foBetween, QVariantList{1, 5}, u"1;5"_s);
}

// ---- golden vectors, the same as in docs/filter-criteria.md

struct Golden {
    const char* name;
    // Fills a fresh StoredTreeCriteria before it is written.
    std::function<void(TtlFilterCriteria&)> build;
    QByteArray bytes;
    bool component;  // the component form, else the binary image
};

const std::vector<Golden>& goldenVectors() {
    // Built once and shared by the two tests that loop over it.
    static const std::vector<Golden> vectors = {
        {"empty image", [](TtlFilterCriteria&) {}, hex("FFFFFFFF0000000000"), false},
        {"NOT OR group with QTY BETWEEN 1 AND 5", buildNotOrBetween,
         hex("FFFFFFFF0001000000"
             "01030100000000"
             "0803000000313B35"
             "01000000"
             "010202020102 05"),
         false},
        {"OR root, NAME = Null",
         [](TtlFilterCriteria& c) {
             // A condition with a null value and empty display text, under an OR root.
             c.Root().SetBoolOperator(fboOr);
             c.AddItem(nullptr, TestFilterCriteria::B(), foEqual, VarNull(), {});
         },
         hex("FFFFFFFF0101000000"
             "000002000000BFD5"
             "02000000"
             "00"),
         false},
        {"default criteria", [](TtlFilterCriteria&) {}, "\x0E\0\0\0TFilterWrapper\0\0\0\0"_ba,
         true},
        {"PercentWildcard *", [](TtlFilterCriteria& c) { c.SetPercentWildcard(u'*'); },
         "\x0E\0\0\0TFilterWrapper"
         "\x16\0\0\0Filter.PercentWildcard\0\x06\x01*"
         "\0\0\0\0"_ba,
         true},
        {"every property",
         [](TtlFilterCriteria& c) {
             // Each property differs from its default, so each shows up in the component form. The
             // "default criteria" vector lists none of them.
             c.SetMaxValueListCount(200);
             c.SetOptions(fcoCaseInsensitive | fcoSoftNull);
             c.SetPercentWildcard(u'*');
             c.SetUnderscoreWildcard(u'?');
         },
         "\x0E\0\0\0TFilterWrapper"
         "\x18\0\0\0Filter.MaxValueListCount\0\x03\xC8\0"
         "\x0E\0\0\0Filter.Options\0\x02\x05"
         "\x16\0\0\0Filter.PercentWildcard\0\x06\x01*"
         "\x19\0\0\0Filter.UnderscoreWildcard\0\x06\x01?"
         "\0\0\0\0"_ba,
         true},
        {"stored tree",
         [](TtlFilterCriteria& c) {
             // One condition at the root is enough to make the tree non-empty, so the Criteria
             // property is stored.
             c.AddItem(nullptr, TestFilterCriteria::A(), foGreater, 5, u"5"_s);
         },
         "\x0E\0\0\0TFilterWrapper"
         "\x0F\0\0\0Filter.Criteria\x01\x16\0\0\0"
         "\xFF\xFF\xFF\xFF\0\x01\0\0\0"
         "\0\x04\x01\0\0\0"
         "5\x01\0\0\0\x02\x05"
         "\0\0\0\0"_ba,
         true},
    };
    return vectors;
}

TEST(FilterStreaming, GoldenVectorsBothWays) {
    for (const Golden& g : goldenVectors()) {
        SCOPED_TRACE(g.name);
        StoredTreeCriteria written;
        g.build(written);
        // The bytes are compared as spaced upper-case hex, so a mismatch prints readable bytes.
        const QByteArray bytes = g.component ? ComponentForm(written) : image(written);
        EXPECT_EQ(bytes.toHex(' ').toUpper(), g.bytes.toHex(' ').toUpper());

        StoredTreeCriteria read;
        if (g.component) {
            // Reading the component form back must write the same bytes again.
            ReadComponentForm(read, g.bytes);
            EXPECT_EQ(ComponentForm(read), g.bytes);
        } else {
            readImage(read, g.bytes);
        }
        // Whichever form was read, the tree read back must give the same image as the one written.
        EXPECT_EQ(image(read), image(written));
    }
}

// The document lists the same vectors: every row of its tables is one of them.
TEST(FilterStreaming, DocumentedVectorsAreTheTestedOnes) {
    // Each line has the form "name = HEX". QStringList equality depends on order, so the sort sets
    // the order that DocumentedVectors must return.
    QStringList tested;
    for (const Golden& g : goldenVectors())
        tested << QString::fromUtf8(g.name) + u" = "_s +
                      QString::fromLatin1(g.bytes.toHex().toUpper());
    tested.sort();
    EXPECT_EQ(test::DocumentedVectors(u"filter-criteria.md"_s), tested);
}

// Covers a NOT AND root, a group inside a group, a LIKE value with a non-Latin character, a date
// condition without a value and a list of mixed types.
TEST(FilterStreaming, ImageRoundTripKeepsTheTree) {
    StoredTreeCriteria criteria;
    criteria.Root().SetBoolOperator(fboNotAnd);
    buildNotOrBetween(criteria);
    criteria.AddItem(nullptr, TestFilterCriteria::B(), foLike, u"%文%"_s, u"%文%"_s);
    TtlFilterCriteriaItemList* group = criteria.Root().AddItemList(fboOr);
    criteria.AddItem(group->AddItemList(fboAnd), TestFilterCriteria::C(), foThisMonth, VarNull(),
                     {});
    criteria.AddItem(group, TestFilterCriteria::A(), foInList, QVariantList{1, 2.5, u"x"_s},
                     u"1;2.5;x"_s);
    const QByteArray bytes = image(criteria);

    StoredTreeCriteria copy;
    readImage(copy, bytes);
    // The image must survive a read and a rewrite byte for byte, and the caption built from the
    // tree must match as well.
    EXPECT_EQ(image(copy), bytes);
    EXPECT_EQ(copy.FilterCaption(), criteria.FilterCaption());
}

TEST(FilterStreaming, OldImageWithoutMarker) {
    StoredTreeCriteria criteria;
    criteria.Root().SetBoolOperator(fboOr);
    readImage(criteria, hex("02000000"
                            "0000 00000000 01000000 0201"
                            "0001 01000000 32 01000000 0202"));
    // The root operator set to OR before the read is replaced by AND.
    EXPECT_EQ(criteria.Root().BoolOperator(), fboAnd);
    ASSERT_EQ(criteria.Root().Count(), 2);
    EXPECT_EQ(criteria.FilterText(), u"(QTY = 1) AND (QTY <> 2)"_s);
}

TEST(FilterStreaming, BadImagesRaiseAndLeaveTheCriteriaCleared) {
    // Groups nested below the root, around a condition QTY = 1.
    const auto nested = [](int depth) {
        // The bytes that follow describe the root, then one group per level, then a single
        // condition.
        QByteArray bytes = hex("FFFFFFFF0001000000");
        for (int i = 0; i < depth; ++i)
            bytes += hex("01 00 01000000");
        return bytes + hex("0000 00000000 01000000 0201");
    };
    // 65 group levels go past the limit and 64 are accepted, as checked at the end.
    const QByteArray deep = nested(65);
    const QByteArray nested64 = nested(64);

    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
    };
    // Truncated text or operands give this stream message, while bad counts, kinds and depth give
    // SReadError.
    const QString streamRead = u"Stream read error"_s;
    const Case cases[] = {
        {"negative root count", hex("FFFFFFFF00FFFFFFFF"), SReadError},
        {"root count beyond the bytes", hex("FFFFFFFF0005000000 00"), SReadError},
        {"old form, negative count", hex("FEFFFFFF"), SReadError},
        {"group count beyond the bytes", hex("FFFFFFFF0001000000 0100FFFFFF7F"), SReadError},
        {"unknown bool operator", hex("FFFFFFFF04 00000000"), SReadError},
        {"unknown operator kind", hex("FFFFFFFF0001000000 0018"), SReadError},
        {"display text beyond the bytes", hex("FFFFFFFF0001000000 0000 10000000 41"), streamRead},
        {"truncated operand", hex("FFFFFFFF0001000000 0000 00000000 01000000"), streamRead},
        {"groups too deep", deep, SReadError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoredTreeCriteria criteria;
        // A non-empty OR tree goes in first, so the clearing after the failed read can be seen.
        criteria.Root().SetBoolOperator(fboOr);
        criteria.AddItem(nullptr, TestFilterCriteria::A(), foEqual, 7, u"7"_s);
        int changes = 0;
        criteria.OnChanged = [&changes](TtlFilterCriteria&) { ++changes; };
        try {
            readImage(criteria, c.bytes);
            ADD_FAILURE() << "no error";
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_TRUE(criteria.IsEmpty());
        EXPECT_EQ(criteria.Root().BoolOperator(), fboAnd);
        // A failed read still reports exactly one change: the clearing.
        EXPECT_EQ(changes, 1);
    }
    StoredTreeCriteria criteria;
    readImage(criteria, nested64);
    EXPECT_EQ(image(criteria), nested64) << "64 levels are fine";
}

TEST(FilterStreaming, AssignReportsOnlyRealChanges) {
    StoredTreeCriteria target;
    StoredTreeCriteria source;
    int changes = 0;
    const auto count = [&changes](TtlFilterCriteria&) { ++changes; };
    target.OnChanged = count;
    source.OnChanged = count;
    buildNotOrBetween(target);
    buildNotOrBetween(source);
    changes = 0;

    // Both trees were built the same way, so their images match and no event fires.
    target.Assign(source);
    EXPECT_EQ(changes, 0) << "equal images";

    source.AddItem(nullptr, TestFilterCriteria::B(), foEqual, u"x"_s, u"x"_s);
    source.SetUnderscoreWildcard(u'?');
    changes = 0;
    // One Assign that copies both a new item and a new wildcard fires one event, not one per
    // change.
    target.Assign(source);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(image(target), image(source));
    EXPECT_EQ(target.UnderscoreWildcard(), u'?');

    // The event goes with the rest.
    StoredTreeCriteria silent;
    // The source has no handler, so assigning it clears the handler of the target.
    target.Assign(silent);
    EXPECT_TRUE(target.OnChanged == nullptr);
    EXPECT_TRUE(target.IsEmpty());
}

// Reading a component form sets only the properties it contains and keeps the others.
TEST(FilterStreaming, ComponentFormSetsOnlyTheStoredProperties) {
    StoredTreeCriteria source;
    source.SetPercentWildcard(u'*');
    const QByteArray bytes = ComponentForm(source);

    StoredTreeCriteria target;
    target.SetUnderscoreWildcard(u'?');
    target.SetOptions(fcoIgnoreNull);
    int changes = 0;
    target.OnChanged = [&changes](TtlFilterCriteria&) { ++changes; };
    ReadComponentForm(target, bytes);
    EXPECT_EQ(target.PercentWildcard(), u'*');
    EXPECT_EQ(target.UnderscoreWildcard(), u'?');
    // Options set before the read survive because the source stored only the percent wildcard.
    EXPECT_EQ(target.Options(), fcoIgnoreNull);
    EXPECT_EQ(changes, 1);
}

// Each case changes one thing in an otherwise valid form: the class name, the property name, the
// kind of value, the wildcard length, or the end of the data.
TEST(FilterStreaming, ComponentFormRefusesWhatItDoesNotKnow) {
    const QByteArray head = "\x0E\0\0\0TFilterWrapper"_ba;
    const QByteArray end = "\0\0\0\0"_ba;
    const std::pair<const char*, QByteArray> cases[] = {
        {"another class", "\x0E\0\0\0TFilterWrappex\0\0\0\0"_ba},
        {"unknown property", head + "\x0D\0\0\0Filter.Colour\0\x02\x01"_ba + end},
        {"without prefix", head + "\x07\0\0\0Options\0\x02\x01"_ba + end},
        {"wrong kind", head + "\x0E\0\0\0Filter.Options\x01\x01\0\0\0\x01"_ba + end},
        {"wrong kind of defined", head + "\x0F\0\0\0Filter.Criteria\0\x02\x01"_ba + end},
        {"two-character wildcard", head + "\x16\0\0\0Filter.PercentWildcard\0\x06\x02**"_ba + end},
        {"truncated", head + "\x0E\0\0\0Filter.Options\0"_ba},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        StoredTreeCriteria criteria;
        EXPECT_THROW(ReadComponentForm(criteria, bytes), EReadError);
    }
}

}  // namespace
}  // namespace yb
