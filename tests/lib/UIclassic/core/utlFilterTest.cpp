/*
 * Exercises the filter criteria through a test subclass whose links A, B and C read the fields of
 * in-memory records. Conditions go into the root list or a nested group. Each test then either
 * renders the criteria as a filter text and a caption, or evaluates them against record 0 with
 * IsRecordMatched. Every test builds its own criteria object. The only shared state is the global
 * resource-string hook, which is cleared inside its test, and the clock and week-start overrides,
 * which are scoped. Date operators fix their range when they are made, so a clock override must be
 * in place before AddItem.
 */
#include "FilterTestCriteria.h"

#include "lib/UIclassic/core/utlFilterConst.h"
#include "platform/win/AnsiCompare.h"
#include "platform/win/Clock.h"
#include "platform/win/LocaleInfo.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

using test::TestFilterCriteria;

// Wraps values as a QVariantList, the operand shape that the between and in-list operators and the
// multi-field equal case read.
QVariant list(std::initializer_list<QVariant> values) {
    return QVariantList(values);
}

// Seconds are always zero, and hour and minute default to midnight, so date(y, m, d) is the first
// instant of that day.
QVariant date(int y, int m, int d, int h = 0, int n = 0) {
    return QVariant::fromValue(EncodeDateTime(y, m, d, h, n, 0));
}

// One record whose A, B and C hold the values given.
bool accepts(TestFilterCriteria& criteria, const QVariant& a, const QVariant& b = VarNull(),
             const QVariant& c = VarNull()) {
    // Replaces the whole record table on each call, so no earlier record lingers; evaluation then
    // looks only at record 0.
    criteria.Records = {{a, b, c}};
    return criteria.IsRecordMatched(0);
}

// A null parent places the condition in the root list; display is stored as the item's display
// value.
TtlFilterCriteriaItem* addA(TestFilterCriteria& criteria, TtlFilterOperatorKind kind,
                            const QVariant& value, const QString& display = {},
                            TtlFilterCriteriaItemList* parent = nullptr) {
    return criteria.AddItem(parent, TestFilterCriteria::A(), kind, value, display);
}

// Same as addA, but the condition reads link B, which is rendered as NAME.
TtlFilterCriteriaItem* addB(TestFilterCriteria& criteria, TtlFilterOperatorKind kind,
                            const QVariant& value, const QString& display = {},
                            TtlFilterCriteriaItemList* parent = nullptr) {
    return criteria.AddItem(parent, TestFilterCriteria::B(), kind, value, display);
}

// ---- texts

TEST(FilterCriteria, ConditionTextsAndCaptions) {
    // One row per single condition: what to build, which options to set, and the text and caption
    // expected inside the outer parentheses.
    struct Case {
        const char* name;
        TtlFilterItemLink link;
        TtlFilterOperatorKind kind;
        QVariant value;
        QString display;
        TtlFilterCriteriaOptions options;
        // An empty text skips the filter-text check; the array equal case uses this to compare
        // only the caption.
        QString text;
        QString caption;
    };
    const auto A = TestFilterCriteria::A();
    const auto B = TestFilterCriteria::B();
    // Quotes are doubled only in the filter text. A null operand renders as NULL. With
    // fcoShowOperatorDescription, the caption describes a LIKE pattern by where its % wildcards
    // sit (both ends, leading only or trailing only) and drops them, while a pattern with an inner
    // wildcard such as a_c keeps its text.
    const Case cases[] = {
        {"between",
         A,
         foBetween,
         list({1, 5}),
         u"1; 5"_s,
         {},
         u"QTY BETWEEN 1 AND 5"_s,
         u"数量 在...之间 1 并且 5"_s},
        {"not in",
         A,
         foNotInList,
         list({1, 2, 3}),
         u"1;2;3"_s,
         {},
         u"QTY NOT IN (1, 2, 3)"_s,
         u"数量 不包含 (1, 2, 3)"_s},
        {"quote doubled",
         B,
         foEqual,
         u"O'Brien"_s,
         u"O'Brien"_s,
         {},
         u"NAME = 'O''Brien'"_s,
         u"名称 = O'Brien"_s},
        {"equal null", B, foEqual, VarNull(), {}, {}, u"NAME = NULL"_s, u"名称 = 空"_s},
        {"equal null described",
         B,
         foEqual,
         VarNull(),
         {},
         fcoShowOperatorDescription,
         u"NAME = NULL"_s,
         u"名称 为空"_s},
        {"not equal null", B, foNotEqual, VarNull(), {}, {}, u"NAME <> NULL"_s, u"名称 <> 空"_s},
        {"not equal null described",
         B,
         foNotEqual,
         VarNull(),
         {},
         fcoShowOperatorDescription,
         u"NAME <> NULL"_s,
         u"名称 不为空"_s},
        {"like",
         B,
         foLike,
         u"%abc%"_s,
         u"%abc%"_s,
         {},
         u"NAME LIKE '%abc%'"_s,
         u"名称 LIKE %abc%"_s},
        {"like described", B, foLike, u"%abc%"_s, u"%abc%"_s, fcoShowOperatorDescription,
         u"NAME LIKE '%abc%'"_s, u"名称 包含 abc"_s},
        {"not like described", B, foNotLike, u"abc%"_s, u"abc%"_s, fcoShowOperatorDescription,
         u"NAME NOT LIKE 'abc%'"_s, u"名称 不起始于 abc"_s},
        {"ends with described", B, foLike, u"%abc"_s, u"%abc"_s, fcoShowOperatorDescription,
         u"NAME LIKE '%abc'"_s, u"名称 结束于 abc"_s},
        {"plain like described", B, foLike, u"a_c"_s, u"a_c"_s, fcoShowOperatorDescription,
         u"NAME LIKE 'a_c'"_s, u"名称 相似 a_c"_s},
        {"greater described", A, foGreater, 5, u"5"_s, fcoShowOperatorDescription, u"QTY > 5"_s,
         u"数量 大于 5"_s},
        {"boolean", A, foLessEqual, true, u"True"_s, {}, u"QTY <= True"_s, u"数量 <= True"_s},
        {"equal array", A, foEqual, list({1, 2}), u"1;2"_s, {}, {}, u"数量 = 1;2"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFilterCriteria criteria;
        criteria.SetOptions(c.options);
        criteria.AddItem(nullptr, c.link, c.kind, c.value, c.display);
        // The text is checked only when the row gives one; the caption is always checked.
        if (!c.text.isEmpty()) {
            // A lone condition under the root is wrapped in one pair of parentheses in both
            // outputs, hence the added '(' and ')'.
            EXPECT_EQ(criteria.FilterText(), u'(' + c.text + u')');
        }
        EXPECT_EQ(criteria.FilterCaption(), u'(' + c.caption + u')');
    }
}

// With translation on, a range becomes a >= and <= pair and a list becomes an OR of equalities;
// the NOT forms wrap that expansion in NOT (...).
TEST(FilterCriteria, ExpandedTexts) {
    TestFilterCriteria criteria;
    addA(criteria, foBetween, list({1, 5}), u"1;5"_s);
    addA(criteria, foNotInList, list({1, 2, 3}), u"1;2;3"_s);
    addA(criteria, foNotBetween, list({1, 5}), u"1;5"_s);
    // Both flags are set after the items are added, so the expansion is applied when the text is
    // built, not when the conditions are made.
    criteria.SetTranslateBetween(true);
    criteria.SetTranslateIn(true);
    EXPECT_EQ(criteria.FilterText(),
              u"((QTY >= 1) AND (QTY <= 5)) AND (NOT ((QTY = 1) OR (QTY = 2) OR (QTY = 3))) "
              u"AND (NOT ((QTY >= 1) AND (QTY <= 5)))"_s);
}

// An Equal condition over several fields names them "A;B" and holds one value per field.
class SplitNameCriteria : public TestFilterCriteria {
public:
    // The spaces around ';' don't reach the output: the expected texts show QTY and NAME trimmed.
    QString GetFieldName(const TtlFilterCriteriaItem& /*item*/) const override {
        return u"QTY ; NAME"_s;
    }
};

TEST(FilterCriteria, EqualArrayTakesOneFieldNamePerElement) {
    SplitNameCriteria criteria;
    // Element i pairs with name i, so 1 goes to QTY and 'x' goes to NAME, and the pairs are joined
    // by AND.
    TtlFilterCriteriaItem* item = addA(criteria, foEqual, list({1, u"x"_s}));
    EXPECT_EQ(criteria.FilterText(), u"((QTY = 1) AND (NAME = 'x'))"_s);
    // NotEqual negates the whole conjunction rather than each pair.
    item->SetOperatorKind(foNotEqual);
    EXPECT_EQ(criteria.FilterText(), u"(NOT ((QTY = 1) AND (NAME = 'x')))"_s);
    // More values than names: refused rather than read past the names.
    item->SetValue(list({1, u"x"_s, 3}));
    EXPECT_THROW(criteria.FilterText(), EListError);
}

TEST(FilterCriteria, GroupTexts) {
    TestFilterCriteria criteria;
    // Empty criteria give an empty text and caption, with no parentheses at all.
    EXPECT_EQ(criteria.FilterText(), QString());
    EXPECT_EQ(criteria.FilterCaption(), QString());
    // A NOT OR root puts NOT before the parenthesized OR of its children, and each child keeps its
    // own parentheses.
    criteria.Root().SetBoolOperator(fboNotOr);
    addA(criteria, foEqual, 5, u"5"_s);
    addB(criteria, foEqual, u"x"_s, u"x"_s);
    EXPECT_EQ(criteria.FilterText(), u"NOT ((QTY = 5) OR (NAME = 'x'))"_s);
    EXPECT_EQ(criteria.FilterCaption(), u"非 ((数量 = 5) 或者 (名称 = x))"_s);

    criteria.Root().SetBoolOperator(fboAnd);
    // The nested group is one child of the AND root and renders as a single NOT (...) term holding
    // its two conditions.
    TtlFilterCriteriaItemList* group = criteria.Root().AddItemList(fboNotAnd);
    // Passing the group as parent places the condition inside it instead of at the root.
    addA(criteria, foLess, 1, u"1"_s, group);
    addA(criteria, foGreater, 9, u"9"_s, group);
    EXPECT_EQ(criteria.FilterText(),
              u"(QTY = 5) AND (NAME = 'x') AND (NOT ((QTY < 1) AND (QTY > 9)))"_s);
}

TEST(FilterCriteria, TextHookSuppliesEveryText) {
    TestFilterCriteria criteria;
    criteria.Root().SetBoolOperator(fboNotOr);
    addA(criteria, foEqual, VarNull());
    criteria.AddItem(nullptr, TestFilterCriteria::C(), foThisMonth, VarNull(), {});
    // The hook gets each translatable word, such as the group's NOT and OR and the date operator's
    // name, and its result replaces that word in the caption.
    FilterGetResourceStringProc = [](const QString& text, QString& result) {
        result = u'<' + text + u'>';
    };
    const QString caption = criteria.FilterCaption();
    // The hook is a global, so it is reset before any assertion can fail and leave it set for
    // later tests.
    FilterGetResourceStringProc = nullptr;
    // The null text was taken when the condition was made, before the hook.
    EXPECT_EQ(caption, u"<非> ((数量 = 空) <或者> (发送日期 <本月>))"_s);
    // With the hook cleared, a resource string comes back as the plain caption.
    EXPECT_EQ(FilterResourceString(SFilterBoxAllCaption), u"(全部显示)"_s);
}

// ---- evaluation

TEST(FilterCriteria, GroupsCombineEveryChild) {
    // One row per root operator and pair of child outcomes.
    struct Case {
        TtlFilterBoolOperator op;
        bool a;
        bool b;
        bool expected;
    };
    // A is "QTY = 1", B is "NAME = 'x'".
    const Case cases[] = {
        {fboAnd, true, true, true},     {fboAnd, true, false, false},
        {fboOr, false, true, true},     {fboOr, false, false, false},
        {fboNotAnd, true, true, false}, {fboNotAnd, true, false, true},
        {fboNotAnd, false, true, true}, {fboNotOr, false, false, true},
        {fboNotOr, true, false, false}, {fboNotOr, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.op) << c.a << c.b);
        TestFilterCriteria criteria;
        criteria.Root().SetBoolOperator(c.op);
        addA(criteria, foEqual, 1);
        addB(criteria, foEqual, u"x"_s);
        // A matches when QTY is 1 (2 makes it fail); B matches when NAME is "x" ("y" makes it
        // fail).
        EXPECT_EQ(accepts(criteria, c.a ? 1 : 2, c.b ? u"x"_s : u"y"_s), c.expected);
    }
    // A NOT OR with one child is simply the negation of that child.
    for (const bool a : {false, true}) {
        TestFilterCriteria criteria;
        criteria.Root().SetBoolOperator(fboNotOr);
        addA(criteria, foEqual, 1);
        EXPECT_EQ(accepts(criteria, a ? 1 : 2), !a) << "one child of NOT OR";
    }
    TestFilterCriteria empty;
    // Criteria without conditions accept every record.
    EXPECT_TRUE(accepts(empty, 1));
    // The NOT of an empty NOT OR group is not applied: the group yields true and the AND root
    // stays true.
    empty.Root().AddItemList(fboNotOr);
    EXPECT_TRUE(accepts(empty, 1)) << "an empty group is true";
}

// The first condition already matches, yet all three are read. An OR root evaluates every child
// rather than stopping at the first true one, and each child reads its field once.
TEST(FilterCriteria, OrGroupReadsEveryConditionOnce) {
    TestFilterCriteria criteria;
    criteria.Root().SetBoolOperator(fboOr);
    addA(criteria, foEqual, 1);
    addB(criteria, foEqual, u"x"_s);
    addA(criteria, foGreater, 0);
    criteria.Records = {{1, u"y"_s, VarNull()}};
    // Reset after Records is set, so that only the reads made by the evaluation are counted.
    criteria.Reads = 0;
    EXPECT_TRUE(criteria.IsRecordMatched(0));
    EXPECT_EQ(criteria.Reads, 3);
}

TEST(FilterCriteria, OperatorTests) {
    struct Case {
        const char* name;
        TtlFilterOperatorKind kind;
        QVariant operand;
        QVariant value;
        bool expected;
    };
    // Between is inclusive at both ends. An in-list converts the text "2" to match the number 2,
    // and a null in the list matches a null field. NotEqual treats a null field as different. LIKE
    // is case-sensitive by default, and the two Chinese rows check it on non-Latin text, one
    // matching and one not. A null operand with Equal tests for null, and an empty string is not
    // null.
    const Case cases[] = {
        {"between low end", foBetween, list({1, 5}), 1, true},
        {"between high end", foBetween, list({1, 5}), 5, true},
        {"between above", foBetween, list({1, 5}), 6, false},
        {"not between above", foNotBetween, list({1, 5}), 6, true},
        {"in empty array", foInList, QVariantList{}, 1, false},
        {"not in empty array", foNotInList, QVariantList{}, 1, true},
        {"in", foInList, list({1, 2, 3}), 2, true},
        {"in text number", foInList, list({1, 2}), u"2"_s, true},
        {"in null", foInList, list({1, VarNull()}), VarNull(), true},
        {"not in", foNotInList, list({1, 2, 3}), 4, true},
        {"less", foLess, 5, 4, true},
        {"less equal", foLessEqual, 5, 5, true},
        {"greater", foGreater, 5, 5, false},
        {"greater equal", foGreaterEqual, 5, 5, true},
        {"not equal", foNotEqual, 5, 4, true},
        {"not equal null value", foNotEqual, 5, VarNull(), true},
        {"like", foLike, u"a_c"_s, u"abc"_s, true},
        {"like chinese", foLike, u"%文%"_s, u"中文"_s, true},
        {"like chinese boundary", foLike, u"%文%"_s, u"次年"_s, false},
        {"not like", foNotLike, u"ab%"_s, u"xab"_s, true},
        {"like case", foLike, u"ab%"_s, u"ABC"_s, false},
        {"is null", foEqual, VarNull(), VarNull(), true},
        {"is null, empty text", foEqual, VarNull(), QString(), false},
        {"is not null", foNotEqual, VarNull(), 0, true},
        {"like null is null", foLike, VarNull(), VarNull(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFilterCriteria criteria;
        addA(criteria, c.kind, c.operand);
        EXPECT_EQ(accepts(criteria, c.value), c.expected);
    }
}

TEST(FilterCriteria, NullOptionsCaseAndSoftCompare) {
    TestFilterCriteria criteria;
    TtlFilterCriteriaItem* item = addA(criteria, foNotEqual, 5);
    // By default a null field differs from 5, so NotEqual accepts it.
    EXPECT_TRUE(accepts(criteria, VarNull()));
    // With fcoIgnoreNull, a null field fails a value comparison instead.
    criteria.SetOptions(fcoIgnoreNull);
    EXPECT_FALSE(accepts(criteria, VarNull()));
    EXPECT_TRUE(accepts(criteria, 4));

    // The null operators are not subject to fcoIgnoreNull; "" is null only with fcoSoftNull.
    item->SetValue(VarNull());
    item->SetOperatorKind(foEqual);
    EXPECT_TRUE(accepts(criteria, VarNull()));
    EXPECT_FALSE(accepts(criteria, QString()));
    // SetOptions replaces the whole set, so fcoIgnoreNull is dropped here.
    criteria.SetOptions(fcoSoftNull);
    EXPECT_TRUE(accepts(criteria, QString()));
    EXPECT_FALSE(accepts(criteria, u"a"_s));

    item->SetOperatorKind(foLike);
    item->SetValue(u"ab%"_s);
    // Options are cleared so that only case sensitivity decides whether ab% matches ABC.
    criteria.SetOptions({});
    EXPECT_FALSE(accepts(criteria, u"ABC"_s));
    criteria.SetOptions(fcoCaseInsensitive);
    EXPECT_TRUE(accepts(criteria, u"ABC"_s));
    EXPECT_TRUE(accepts(criteria, u"abc"_s));

    item->SetOperatorKind(foInList);
    item->SetValue(list({5}));
    criteria.SetOptions({});
    // Without fcoSoftCompare, comparing the text "abc" with the number 5 throws a cast error; with
    // it, the failed conversion is just a non-match.
    EXPECT_THROW(accepts(criteria, u"abc"_s), EVariantTypeCastError);
    criteria.SetOptions(fcoSoftCompare);
    EXPECT_FALSE(accepts(criteria, u"abc"_s));
}

TEST(FilterCriteria, CurrencyComparesAsFloat) {
    TestFilterCriteria criteria;
    addA(criteria, foInList, list({1.5}));
    // A currency of 15000 is found among the floats as 1.5, so currency values are compared as
    // their amount divided by 10,000.
    EXPECT_TRUE(accepts(criteria, QVariant::fromValue(TCurrency{15000})));
}

// ---- dates

struct DateRange {
    // The expected half-open range of a relative date operator: start is inside it and end is the
    // first instant outside.
    TtlFilterOperatorKind kind;
    TDateTime start;
    TDateTime end;
};

TEST(FilterCriteria, DateRangesFollowTheClockAndTheWeekStart) {
    // The clock is pinned to a Sunday at 10:00, so every relative range below follows from that
    // day.
    ScopedClockOverride clock([] { return EncodeDateTime(2024, 12, 15, 10, 0, 0); });
    ScopedFirstDayOfWeekOverride monday(Qt::Monday);
    // With Monday as the first day, the pinned Sunday belongs to the week that starts six days
    // earlier, and each week ends at the next Monday. Month and year ranges end at the first
    // instant of the following period, so December's ranges cross into the next year.
    const DateRange ranges[] = {
        {foYesterday, EncodeDate(2024, 12, 14), EncodeDate(2024, 12, 15)},
        {foToday, EncodeDate(2024, 12, 15), EncodeDate(2024, 12, 16)},
        {foTomorrow, EncodeDate(2024, 12, 16), EncodeDate(2024, 12, 17)},
        {foThisWeek, EncodeDate(2024, 12, 9), EncodeDate(2024, 12, 16)},
        {foLastWeek, EncodeDate(2024, 12, 2), EncodeDate(2024, 12, 9)},
        {foNextWeek, EncodeDate(2024, 12, 16), EncodeDate(2024, 12, 23)},
        {foThisMonth, EncodeDate(2024, 12, 1), EncodeDate(2025, 1, 1)},
        {foLastMonth, EncodeDate(2024, 11, 1), EncodeDate(2024, 12, 1)},
        {foNextMonth, EncodeDate(2025, 1, 1), EncodeDate(2025, 2, 1)},
        {foThisYear, EncodeDate(2024, 1, 1), EncodeDate(2025, 1, 1)},
        {foLastYear, EncodeDate(2023, 1, 1), EncodeDate(2024, 1, 1)},
        {foNextYear, EncodeDate(2025, 1, 1), EncodeDate(2026, 1, 1)},
    };
    for (const DateRange& r : ranges) {
        SCOPED_TRACE(int(r.kind));
        TestFilterCriteria criteria;
        const TtlFilterCriteriaItem* item =
            criteria.AddItem(nullptr, TestFilterCriteria::C(), r.kind, VarNull(), {});
        // The reference cast throws std::bad_cast if a relative kind ever builds some other
        // operator type.
        const auto& op = dynamic_cast<const TtlFilterDateOperator&>(item->Operator());
        EXPECT_EQ(op.Start(), r.start);
        EXPECT_EQ(op.End(), r.end);
        // The start is accepted and the end is rejected, which confirms that the end is exclusive.
        EXPECT_TRUE(accepts(criteria, 0, VarNull(), QVariant::fromValue(r.start)));
        EXPECT_FALSE(accepts(criteria, 0, VarNull(), QVariant::fromValue(r.end)));
        // A null date matches no date range.
        EXPECT_FALSE(accepts(criteria, 0, VarNull(), VarNull()));
    }
}

TEST(FilterCriteria, TodayAndThisMonthAtTheEdges) {
    ScopedClockOverride clock([] { return EncodeDateTime(2024, 12, 15, 10, 0, 0); });
    ScopedFirstDayOfWeekOverride monday(Qt::Monday);
    TestFilterCriteria criteria;
    criteria.AddItem(nullptr, TestFilterCriteria::C(), foToday, VarNull(), {});
    // Late on the pinned day is still today; midnight of the next day is already outside the
    // range.
    EXPECT_TRUE(accepts(criteria, 0, VarNull(), date(2024, 12, 15, 23, 59)));
    EXPECT_FALSE(accepts(criteria, 0, VarNull(), date(2024, 12, 16)));

    TestFilterCriteria month;
    month.AddItem(nullptr, TestFilterCriteria::C(), foThisMonth, VarNull(), {});
    // A month range renders as a >= and < pair of dates, and its caption uses the operator's name
    // rather than the dates.
    EXPECT_EQ(month.FilterText(), u"((SENDDATE >= '2024-12-01') AND (SENDDATE < '2025-01-01'))"_s);
    EXPECT_EQ(month.FilterCaption(), u"(发送日期 本月)"_s);
    // The format uses mm for the month and nn for minutes. The expected text is written with
    // slashes and then turned into dashes, so the output has dashes where the format has slashes.
    month.SetDateTimeFormat(u"yyyy/mm/dd hh:nn"_s);
    EXPECT_EQ(month.FilterText(),
              u"((SENDDATE >= '2024/12/01 00:00') AND (SENDDATE < '2025/01/01 00:00'))"_s.replace(
                  u'/', u'-'));
}

TEST(FilterCriteria, SundayFirstWeek) {
    ScopedClockOverride clock([] { return EncodeDateTime(2024, 12, 15, 10, 0, 0); });
    // With Sunday as the first day, the pinned Sunday starts its own week, which runs seven days
    // to the next Sunday.
    ScopedFirstDayOfWeekOverride sunday(Qt::Sunday);
    TestFilterCriteria criteria;
    const auto* item =
        criteria.AddItem(nullptr, TestFilterCriteria::C(), foThisWeek, VarNull(), {});
    const auto& op = dynamic_cast<const TtlFilterDateOperator&>(item->Operator());
    EXPECT_EQ(op.Start(), EncodeDate(2024, 12, 15));
    EXPECT_EQ(op.End(), EncodeDate(2024, 12, 22));
}

TEST(FilterCriteria, RangesMoveOnReportedChangesOnly) {
    TDateTime now = EncodeDateTime(2024, 12, 15, 10, 0, 0);
    // now is captured by reference, so assigning to it changes what the clock returns.
    ScopedClockOverride clock([&now] { return now; });
    TestFilterCriteria criteria;
    criteria.AddItem(nullptr, TestFilterCriteria::C(), foToday, VarNull(), {});
    // The clock moves one day on, but the Today range was fixed when the item was made.
    now = EncodeDateTime(2024, 12, 16, 10, 0, 0);
    EXPECT_TRUE(accepts(criteria, 0, VarNull(), date(2024, 12, 15, 12)))
        << "evaluation doesn't recompute";
    // A real change to a criteria setting makes the date ranges recompute from the clock, so Today
    // now covers the new day.
    criteria.SetPercentWildcard(u'*');
    EXPECT_FALSE(accepts(criteria, 0, VarNull(), date(2024, 12, 15, 12)));
    EXPECT_TRUE(accepts(criteria, 0, VarNull(), date(2024, 12, 16, 12)));
}

// ---- changes

TEST(FilterCriteria, ChangesAreReportedOncePerUpdate) {
    TestFilterCriteria criteria;
    int changes = 0;
    // OnChanged counts each reported change.
    criteria.OnChanged = [&changes](TtlFilterCriteria&) { ++changes; };

    // Updates nest by depth. Changes made inside them are held until the outermost EndUpdate and
    // then reported once.
    criteria.BeginUpdate();
    criteria.BeginUpdate();
    addA(criteria, foEqual, 1);
    addB(criteria, foEqual, u"x"_s);
    criteria.EndUpdate();
    EXPECT_EQ(changes, 0) << "only the outermost end reports";
    criteria.EndUpdate();
    EXPECT_EQ(changes, 1);

    // Each setter here is given the value it already holds, so none counts as a change.
    criteria.SetPercentWildcard(u'%');
    criteria.SetUnderscoreWildcard(u'_');
    criteria.SetOptions({});
    criteria.SetDateTimeFormat({});
    criteria.Root().SetBoolOperator(fboAnd);
    criteria.SetMaxValueListCount(5);
    EXPECT_EQ(changes, 1) << "setters report real changes only";

    criteria.SetPercentWildcard(u'*');
    EXPECT_EQ(changes, 2);
    criteria.Root().SetBoolOperator(fboOr);
    EXPECT_EQ(changes, 3);

    // Clear removes all items, resets the root operator to AND and reports a single change; a
    // second Clear with nothing to remove reports none.
    criteria.Clear();
    EXPECT_EQ(changes, 4);
    EXPECT_TRUE(criteria.IsEmpty());
    EXPECT_EQ(criteria.Root().BoolOperator(), fboAnd);
    criteria.Clear();
    EXPECT_EQ(changes, 4) << "nothing to clear";

    // RestoreDefaults puts the percent wildcard back to % and reports one change.
    criteria.RestoreDefaults();
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(criteria.PercentWildcard(), u'%');
    EXPECT_EQ(criteria.MaxValueListCount(), 5) << "kept by RestoreDefaults";
}

TEST(FilterCriteria, NewKindOrOperandRecreatesTheOperator) {
    TestFilterCriteria criteria;
    int changes = 0;
    criteria.OnChanged = [&changes](TtlFilterCriteria&) { ++changes; };
    TtlFilterCriteriaItem* item = addA(criteria, foEqual, 5, u"5"_s);
    EXPECT_EQ(item->DisplayValue(), u"5"_s);
    // A null operand makes Equal build the null operator, and NotEqual with a null operand builds
    // the not-null operator.
    item->SetValue(VarNull());
    EXPECT_NE(dynamic_cast<const TtlFilterNullOperator*>(&item->Operator()), nullptr);
    item->SetOperatorKind(foNotEqual);
    EXPECT_NE(dynamic_cast<const TtlFilterNotNullOperator*>(&item->Operator()), nullptr);
    // Between with a null operand still gets a between operator.
    item->SetOperatorKind(foBetween);
    EXPECT_NE(dynamic_cast<const TtlFilterBetweenOperator*>(&item->Operator()), nullptr);
    item->SetValue(VarNull());
    EXPECT_EQ(changes, 4);
    // With a null operand and no display, the display falls back to the null text; a non-null
    // operand without a display stays empty.
    EXPECT_EQ(addA(criteria, foLike, VarNull())->DisplayValue(), u"空"_s);
    EXPECT_EQ(addA(criteria, foLike, u"a%"_s)->DisplayValue(), QString());
}

TEST(FilterCriteria, RemoveAndFindByLinkDepthFirst) {
    TestFilterCriteria criteria;
    addB(criteria, foEqual, u"x"_s);
    TtlFilterCriteriaItemList* group = criteria.Root().AddItemList(fboOr);
    TtlFilterCriteriaItem* inner = addA(criteria, foEqual, 1, {}, group);
    TtlFilterCriteriaItem* outer = addA(criteria, foEqual, 2);
    // The search is depth-first in item order. The A inside the group, which sits ahead of the
    // outer A at the root, is found first.
    EXPECT_EQ(criteria.FindItemByItemLink(TestFilterCriteria::A()), inner);
    EXPECT_EQ(criteria.FindItemByItemLink(TestFilterCriteria::C()), nullptr);
    group->Remove(inner);
    EXPECT_EQ(criteria.FindItemByItemLink(TestFilterCriteria::A()), outer);
    addA(criteria, foEqual, 3, {}, group);

    int changes = 0;
    criteria.OnChanged = [&changes](TtlFilterCriteria&) { ++changes; };
    // Removes every A item, both in the group and at the root, and reports it as one change.
    criteria.RemoveItemByItemLink(TestFilterCriteria::A());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(criteria.FindItemByItemLink(TestFilterCriteria::A()), nullptr);
    // The root keeps B and the now-empty group; empty groups are not pruned.
    ASSERT_EQ(criteria.Root().Count(), 2) << "the emptied group stays";
    EXPECT_TRUE(criteria.Root().Items(1)->IsItemList());
    EXPECT_EQ(group->Count(), 0);
}

// ---- value list

TEST(FilterValueList, OrderOfEntries) {
    TestFilterCriteria criteria;
    TtlFilterValueList values(criteria);
    // The duplicate "b" is dropped. Special kinds sort ahead of values in a fixed kind order, a
    // separator entry is inserted after the fixed entry, and values sort by value. That gives six
    // entries from seven adds.
    values.Add(fviValue, u"b"_s, false, u"b"_s);
    values.Add(fviValue, u"a"_s, false, u"a"_s);
    values.Add(fviValue, u"b"_s, false, u"b"_s);
    values.Add(fviAll, {}, false, SFilterBoxAllCaption);
    values.Add(fviCustom, {}, false, SFilterBoxCustomCaption);
    values.Add(fviFixed, 0, false, u"fixed"_s);
    ASSERT_EQ(values.Count(), 6);
    const TtlFilterValueItemKind kinds[] = {fviFixed,  fviFixedSeparator, fviAll,
                                            fviCustom, fviValue,          fviValue};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(values.Items(i).Kind, kinds[i]) << i;
    EXPECT_EQ(values.Items(4).Value, QVariant(u"a"_s));
    EXPECT_EQ(values.Items(5).Value, QVariant(u"b"_s));

    int index = -1;
    // Find by value returns the hit's index; "b" sits at 5, after "a".
    EXPECT_TRUE(values.Find(u"b"_s, {}, index));
    EXPECT_EQ(index, 5);
    EXPECT_FALSE(values.Find(u"ab"_s, {}, index));
    EXPECT_EQ(index, 5);
    // The true flag adds without sorting, so "z" and then "c" are appended in call order, leaving
    // "c" at 7.
    values.Add(fviValue, u"z"_s, true, u"z"_s);
    values.Add(fviValue, u"c"_s, true, u"c"_s);
    EXPECT_EQ(values.Items(7).Value, QVariant(u"c"_s)) << "unsorted values are appended";
}

TEST(FilterValueList, LimitCountsEveryEntry) {
    TestFilterCriteria criteria;
    criteria.SetMaxValueListCount(3);
    TtlFilterValueList values(criteria);
    // The limit counts All and Custom too. With a limit of 3 only one value fits: "c", the first
    // one added, even though "a" would sort first.
    values.Add(fviAll, {}, false, SFilterBoxAllCaption);
    values.Add(fviCustom, {}, false, SFilterBoxCustomCaption);
    values.Add(fviValue, u"c"_s, false, u"c"_s);
    values.Add(fviValue, u"a"_s, false, u"a"_s);
    ASSERT_EQ(values.Count(), 3);
    EXPECT_EQ(values.Items(2).Value, QVariant(u"c"_s));
}

TEST(FilterValueList, CompareByTextAndEntriesOfConditions) {
    // The collation locale is pinned so that text ordering doesn't depend on the machine.
    ScopedCollationLocale locale(QLocale(QLocale::Chinese, QLocale::China));
    TestFilterCriteria criteria;
    TtlFilterValueList values(criteria);
    values.SetCompareByText(true);
    values.Add(fviAll, {}, false, SFilterBoxAllCaption);
    values.Add(fviCustom, {}, false, SFilterBoxCustomCaption);
    values.Add(fviBlanks, {}, false, SFilterBoxBlanksCaption);
    values.Add(fviNonBlanks, {}, false, SFilterBoxNonBlanksCaption);
    // Compared by display text, values 2 and 9 stay separate because "b" and "B" differ in case.
    values.Add(fviValue, 2, false, u"b"_s);
    values.Add(fviValue, 1, false, u"a"_s);
    values.Add(fviValue, 9, false, u"B"_s);
    EXPECT_EQ(values.Count(), 7) << "texts differ in case";
    int index = -1;
    // Find by text locates "a" and returns the entry holding value 1.
    EXPECT_TRUE(values.Find({}, u"a"_s, index));
    EXPECT_EQ(values.Items(index).Value, QVariant(1));

    // The case option is read when Add runs, so "A" now equals "a" and is not added.
    criteria.SetOptions(fcoCaseInsensitive);
    values.Add(fviValue, 10, false, u"A"_s);
    EXPECT_EQ(values.Count(), 7) << "equal upper-cased";

    values.SetCompareByText(false);
    TestFilterCriteria other;
    // A second list, compared by value, for mapping conditions to entries.
    TtlFilterValueList byValue(other);
    byValue.Add(fviAll, {}, false, SFilterBoxAllCaption);
    byValue.Add(fviCustom, {}, false, SFilterBoxCustomCaption);
    byValue.Add(fviBlanks, {}, false, SFilterBoxBlanksCaption);
    byValue.Add(fviNonBlanks, {}, false, SFilterBoxNonBlanksCaption);
    byValue.Add(fviValue, 1, false, u"1"_s);
    byValue.Add(fviValue, 2, false, u"2"_s);
    const auto kindAt = [&byValue](int at) { return byValue.Items(at).Kind; };
    // No condition maps to index 0, the All entry. Is-null maps to Blanks and not-null to
    // NonBlanks. Any other operator, or a condition inside a group, maps to Custom. An Equal on a
    // listed value maps to that value's entry, here 2 at index 5, and an Equal on an unlisted
    // value maps to All.
    EXPECT_EQ(byValue.GetIndexByCriteriaItem(nullptr), 0);
    EXPECT_EQ(kindAt(byValue.GetIndexByCriteriaItem(addA(other, foEqual, VarNull()))), fviBlanks);
    EXPECT_EQ(kindAt(byValue.GetIndexByCriteriaItem(addA(other, foNotEqual, VarNull()))),
              fviNonBlanks);
    EXPECT_EQ(kindAt(byValue.GetIndexByCriteriaItem(addA(other, foLess, 1))), fviCustom);
    TtlFilterCriteriaItemList* group = other.Root().AddItemList(fboAnd);
    EXPECT_EQ(kindAt(byValue.GetIndexByCriteriaItem(addA(other, foEqual, 1, {}, group))),
              fviCustom);
    EXPECT_EQ(byValue.GetIndexByCriteriaItem(addA(other, foEqual, 2)), 5);
    EXPECT_EQ(kindAt(byValue.GetIndexByCriteriaItem(addA(other, foEqual, 3))), fviAll);
}

}  // namespace
}  // namespace yb
