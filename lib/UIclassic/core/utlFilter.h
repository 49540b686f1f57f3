#pragma once

// Filter criteria without any field: the operators of a condition (comparisons, LIKE,
// BETWEEN, IN, NULL and the date ranges), the tree of conditions and groups, the value lists
// and TtlFilterCriteria, whose subclass says what the fields are. The data controller's
// filter (utlDbHelper) derives from it, and the grid's filter dialog
// (lib/UIclassic/futlGridFilter) edits it.

#include "platform/win/Classes.h"
#include "platform/win/DateTime.h"

#include <QFlags>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace yb {

class TtlFilterCriteria;
class TtlFilterCriteriaItem;
class TtlFilterCriteriaItemList;
class TtlFilterValueList;

// An opaque pointer naming the field of a condition; the criteria's subclass knows what it
// points at.
using TtlFilterItemLink = void*;

enum TtlFilterOperatorKind : std::uint8_t {
    foEqual,
    foNotEqual,
    foLess,
    foLessEqual,
    foGreater,
    foGreaterEqual,
    foLike,
    foNotLike,
    foBetween,
    foNotBetween,
    foInList,
    foNotInList,
    foYesterday,
    foToday,
    foTomorrow,
    foLastWeek,
    foLastMonth,
    foLastYear,
    foThisWeek,
    foThisMonth,
    foThisYear,
    foNextWeek,
    foNextMonth,
    foNextYear,
};
inline constexpr int FilterOperatorKindCount = 24;

enum TtlFilterBoolOperator : std::uint8_t { fboAnd, fboOr, fboNotAnd, fboNotOr };

enum TtlFilterCriteriaOption : std::uint8_t {
    fcoCaseInsensitive = 0x01,
    fcoShowOperatorDescription = 0x02,
    fcoSoftNull = 0x04,
    fcoSoftCompare = 0x08,
    fcoIgnoreNull = 0x10,
};
Q_DECLARE_FLAGS(TtlFilterCriteriaOptions, TtlFilterCriteriaOption)

// ---- operators

// The test and the texts of one condition's operator. The operator belongs to its condition.
class TtlFilterOperator {
public:
    explicit TtlFilterOperator(TtlFilterCriteriaItem& item) : item_(&item) {}
    TtlFilterOperator(const TtlFilterOperator&) = delete;
    TtlFilterOperator& operator=(const TtlFilterOperator&) = delete;
    virtual ~TtlFilterOperator() = default;

    // The filter text of the whole condition, for operators that write it out in full.
    virtual QString GetExpandedFilterText(const QVariant& value) const;
    // The operand in the filter syntax.
    virtual QString GetValueText(const QVariant& value) const;
    // The display text of the operand as the caption shows it.
    virtual void AdjustDisplayValueText(QString& text) const;
    // Recomputes what depends on today's date.
    virtual void Recalculate() {}
    // Lets an operator write a value its own way; true when it did.
    virtual bool GetCustomValueText(const QVariant& value, QString& text) const;
    virtual bool Test(const QVariant& value, const QVariant& operand) const = 0;
    virtual QString Description() const = 0;
    virtual QString Symbol() const = 0;
    virtual bool IsListOperand() const { return false; }
    virtual bool UseExpandedText() const { return false; }
    virtual bool IsNullTest() const { return false; }

    TtlFilterCriteriaItem& Item() const { return *item_; }
    TtlFilterCriteria& Criteria() const;

protected:
    // The text of one value in the filter syntax (Null, dates, strings, Booleans, numbers),
    // passed through the criteria's value hook.
    QString ElementText(const QVariant& value) const;

private:
    TtlFilterCriteriaItem* item_;
};

class TtlFilterEqualOperator : public TtlFilterOperator {
public:
    using TtlFilterOperator::TtlFilterOperator;
    QString GetExpandedFilterText(const QVariant& value) const override;
    bool Test(const QVariant& value, const QVariant& operand) const override;
    QString Description() const override;
    QString Symbol() const override;
    bool UseExpandedText() const override;
};

class TtlFilterNotEqualOperator : public TtlFilterEqualOperator {
public:
    using TtlFilterEqualOperator::TtlFilterEqualOperator;
    QString GetExpandedFilterText(const QVariant& value) const override;
    bool Test(const QVariant& value, const QVariant& operand) const override;
    QString Description() const override;
    QString Symbol() const override;
};

class TtlFilterLessOperator : public TtlFilterOperator {
public:
    using TtlFilterOperator::TtlFilterOperator;
    bool Test(const QVariant& value, const QVariant& operand) const override;
    QString Description() const override;
    QString Symbol() const override;
};

class TtlFilterLessEqualOperator : public TtlFilterOperator {
public:
    using TtlFilterOperator::TtlFilterOperator;
    bool Test(const QVariant& value, const QVariant& operand) const override;
    QString Description() const override;
    QString Symbol() const override;
};

class TtlFilterGreaterOperator : public TtlFilterOperator {
public:
    using TtlFilterOperator::TtlFilterOperator;
    bool Test(const QVariant& value, const QVariant& operand) const override;
    QString Description() const override;
    QString Symbol() const override;
};

class TtlFilterGreaterEqualOperator : public TtlFilterOperator {
public:
    using TtlFilterOperator::TtlFilterOperator;
    bool Test(const QVariant& value, const QVariant& operand) const override;
    QString Description() const override;
    QString Symbol() const override;
};

class TtlFilterLikeOperator : public TtlFilterOperator {
public:
    using TtlFilterOperator::TtlFilterOperator;
    void AdjustDisplayValueText(QString& text) const override;
    bool Test(const QVariant& value, const QVariant& operand) const override;
    QString Description() const override;
    QString Symbol() const override;

protected:
    // 0 plain, 1 starts with, 2 ends with, 3 contains.
    int PatternKind() const;
};

class TtlFilterNotLikeOperator : public TtlFilterLikeOperator {
public:
    using TtlFilterLikeOperator::TtlFilterLikeOperator;
    bool Test(const QVariant& value, const QVariant& operand) const override;
    QString Description() const override;
    QString Symbol() const override;
};

class TtlFilterBetweenOperator : public TtlFilterOperator {
public:
    using TtlFilterOperator::TtlFilterOperator;
    QString GetExpandedFilterText(const QVariant& value) const override;
    QString GetValueText(const QVariant& value) const override;
    void AdjustDisplayValueText(QString& text) const override;
    bool Test(const QVariant& value, const QVariant& operand) const override;
    QString Description() const override;
    QString Symbol() const override;
    bool IsListOperand() const override { return true; }
    bool UseExpandedText() const override;
};

class TtlFilterNotBetweenOperator : public TtlFilterBetweenOperator {
public:
    using TtlFilterBetweenOperator::TtlFilterBetweenOperator;
    QString GetExpandedFilterText(const QVariant& value) const override;
    bool Test(const QVariant& value, const QVariant& operand) const override;
    QString Description() const override;
    QString Symbol() const override;
};

class TtlFilterInListOperator : public TtlFilterOperator {
public:
    using TtlFilterOperator::TtlFilterOperator;
    QString GetExpandedFilterText(const QVariant& value) const override;
    QString GetValueText(const QVariant& value) const override;
    void AdjustDisplayValueText(QString& text) const override;
    bool Test(const QVariant& value, const QVariant& operand) const override;
    QString Description() const override;
    QString Symbol() const override;
    bool IsListOperand() const override { return true; }
    bool UseExpandedText() const override;
};

class TtlFilterNotInListOperator : public TtlFilterInListOperator {
public:
    using TtlFilterInListOperator::TtlFilterInListOperator;
    QString GetExpandedFilterText(const QVariant& value) const override;
    bool Test(const QVariant& value, const QVariant& operand) const override;
    QString Description() const override;
    QString Symbol() const override;
};

// A range of days [start, end) computed from today's date.
class TtlFilterDateOperator : public TtlFilterOperator {
public:
    TtlFilterDateOperator(TtlFilterCriteriaItem& item, TtlFilterOperatorKind kind);
    QString GetExpandedFilterText(const QVariant& value) const override;
    void AdjustDisplayValueText(QString& text) const override;
    void Recalculate() override;
    bool Test(const QVariant& value, const QVariant& operand) const override;
    QString Description() const override;
    QString Symbol() const override;
    bool UseExpandedText() const override { return true; }

    TDateTime Start() const { return start_; }
    TDateTime End() const { return end_; }

private:
    TtlFilterOperatorKind kind_;
    TDateTime start_;
    TDateTime end_;
};

// The twelve date operators: one class each, told apart by their kind.
template <TtlFilterOperatorKind Kind>
class TtlFilterDateOperatorOf final : public TtlFilterDateOperator {
public:
    explicit TtlFilterDateOperatorOf(TtlFilterCriteriaItem& item)
        : TtlFilterDateOperator(item, Kind) {}
};
using TtlFilterYesterdayOperator = TtlFilterDateOperatorOf<foYesterday>;
using TtlFilterTodayOperator = TtlFilterDateOperatorOf<foToday>;
using TtlFilterTomorrowOperator = TtlFilterDateOperatorOf<foTomorrow>;
using TtlFilterLastWeekOperator = TtlFilterDateOperatorOf<foLastWeek>;
using TtlFilterLastMonthOperator = TtlFilterDateOperatorOf<foLastMonth>;
using TtlFilterLastYearOperator = TtlFilterDateOperatorOf<foLastYear>;
using TtlFilterThisWeekOperator = TtlFilterDateOperatorOf<foThisWeek>;
using TtlFilterThisMonthOperator = TtlFilterDateOperatorOf<foThisMonth>;
using TtlFilterThisYearOperator = TtlFilterDateOperatorOf<foThisYear>;
using TtlFilterNextWeekOperator = TtlFilterDateOperatorOf<foNextWeek>;
using TtlFilterNextMonthOperator = TtlFilterDateOperatorOf<foNextMonth>;
using TtlFilterNextYearOperator = TtlFilterDateOperatorOf<foNextYear>;

class TtlFilterNullOperator : public TtlFilterEqualOperator {
public:
    using TtlFilterEqualOperator::TtlFilterEqualOperator;
    void AdjustDisplayValueText(QString& text) const override;
    bool Test(const QVariant& value, const QVariant& operand) const override;
    QString Description() const override;
    bool IsNullTest() const override { return true; }
};

class TtlFilterNotNullOperator : public TtlFilterNullOperator {
public:
    using TtlFilterNullOperator::TtlFilterNullOperator;
    bool Test(const QVariant& value, const QVariant& operand) const override;
    QString Description() const override;
    QString Symbol() const override;
};

// The operator class for a kind and an operand: kinds 0 and 6 with a Null operand test for
// null, kinds 1 and 7 with a Null operand for not null.
std::unique_ptr<TtlFilterOperator> CreateFilterOperator(TtlFilterCriteriaItem& item,
                                                        TtlFilterOperatorKind kind,
                                                        const QVariant& operand);
bool IsNullOperatorChoice(TtlFilterOperatorKind kind, const QVariant& operand);

// ---- items

class TtlCustomFilterCriteriaItem : public TObject {
public:
    explicit TtlCustomFilterCriteriaItem(TtlFilterCriteriaItemList* parent) : parent_(parent) {}
    TtlCustomFilterCriteriaItem(const TtlCustomFilterCriteriaItem&) = delete;
    TtlCustomFilterCriteriaItem& operator=(const TtlCustomFilterCriteriaItem&) = delete;

    // Tells the criteria that the tree changed.
    virtual void Changed();
    virtual TtlFilterCriteria* Criteria() const;
    virtual bool IsItemList() const = 0;
    // Runs after the item was read from a binary image; room for what a subclass adds.
    virtual void ReadData(TStream& stream);
    virtual void WriteData(TStream& stream) const = 0;

    // The item's value for one record, and its text (filter syntax or caption).
    virtual bool IsMatched(int recordIndex) const = 0;
    virtual QString BuildText(bool display) const = 0;

    TtlFilterCriteriaItemList* Parent() const { return parent_; }

private:
    TtlFilterCriteriaItemList* parent_;
};

// A condition: field (item link), operator kind, operand and the operand's display text.
class TtlFilterCriteriaItem : public TtlCustomFilterCriteriaItem {
public:
    TtlFilterCriteriaItem(TtlFilterCriteriaItemList* parent, TtlFilterItemLink itemLink,
                          TtlFilterOperatorKind operatorKind, QVariant value, QString displayValue);

    bool IsItemList() const override { return false; }
    void WriteData(TStream& stream) const override;
    bool IsMatched(int recordIndex) const override;
    QString BuildText(bool display) const override;

    // The record's value of the condition's field (read through the criteria).
    virtual QVariant GetDataValue(int recordIndex) const;
    // The display text as the caption shows it.
    virtual QString GetDisplayValue() const;
    virtual QString GetValueText(bool display) const;
    virtual QString GetFieldCaption() const;
    virtual QString GetFieldName() const;
    // The operator for the current kind and operand.
    virtual std::unique_ptr<TtlFilterOperator> CreateOperator();
    virtual TtlFilterItemLink ItemLink() const { return itemLink_; }
    virtual void RecreateOperator();
    virtual bool IsValueNull(const QVariant& value) const;

    const QString& DisplayValue() const { return displayValue_; }
    TtlFilterOperatorKind OperatorKind() const { return operatorKind_; }
    void SetOperatorKind(TtlFilterOperatorKind kind);
    const QVariant& Value() const { return value_; }
    void SetValue(const QVariant& value);
    TtlFilterOperator& Operator() const { return *operator_; }

private:
    TtlFilterItemLink itemLink_;
    QString displayValue_;
    TtlFilterOperatorKind operatorKind_;
    QVariant value_;
    std::unique_ptr<TtlFilterOperator> operator_;
};

// A group: its children joined by AND, OR, NOT AND or NOT OR.
class TtlFilterCriteriaItemList : public TtlCustomFilterCriteriaItem {
public:
    TtlFilterCriteriaItemList(TtlFilterCriteriaItemList* parent,
                              TtlFilterBoolOperator boolOperator);
    // The root group, which knows its criteria.
    TtlFilterCriteriaItemList(TtlFilterCriteria& criteria, TtlFilterBoolOperator boolOperator);
    ~TtlFilterCriteriaItemList() override;

    TtlFilterCriteria* Criteria() const override;
    bool IsItemList() const override { return true; }
    void WriteData(TStream& stream) const override;
    bool IsMatched(int recordIndex) const override;
    QString BuildText(bool display) const override;

    TtlFilterCriteriaItemList* AddItemList(TtlFilterBoolOperator boolOperator);
    // Appends a child made by the caller (the criteria's item class).
    void AddItem(std::unique_ptr<TtlCustomFilterCriteriaItem> item);
    // Frees the child.
    void Remove(TtlCustomFilterCriteriaItem* item);
    void Clear();

    int Count() const { return static_cast<int>(items_.size()); }
    TtlCustomFilterCriteriaItem* Items(int index) const;
    TtlFilterBoolOperator BoolOperator() const { return boolOperator_; }
    void SetBoolOperator(TtlFilterBoolOperator value);

private:
    TtlFilterCriteria* criteria_ = nullptr;
    TtlFilterBoolOperator boolOperator_;
    std::vector<std::unique_ptr<TtlCustomFilterCriteriaItem>> items_;
};

// ---- value list

enum TtlFilterValueItemKind : std::uint8_t {
    fviAll = 0,
    fviCustom = 1,
    fviBlanks = 2,
    fviNonBlanks = 3,
    fviValue = 5,
    fviFixed = 6,
    fviFixedSeparator = 7,
};

struct TtlFilterValueItem {
    TtlFilterValueItemKind Kind = fviValue;
    QVariant Value;
    QString DisplayText;
};

// The drop-down list of a field's filter values: fixed entries and their separator first,
// then the special entries in the order added, then the values sorted.
class TtlFilterValueList : public TObject {
public:
    explicit TtlFilterValueList(TtlFilterCriteria& criteria) : criteria_(&criteria) {}

    void Add(TtlFilterValueItemKind kind, const QVariant& value, bool unsorted,
             const QString& displayText);
    // Looks for an entry equal to the value (or text); `index` is its place or the place to
    // insert it.
    bool Find(const QVariant& value, const QString& displayText, int& index) const;
    // The entry that stands for a condition; -1 when the list has none such.
    int GetIndexByCriteriaItem(const TtlFilterCriteriaItem* item) const;
    void Clear() { items_.clear(); }

    int Count() const { return static_cast<int>(items_.size()); }
    const TtlFilterValueItem& Items(int index) const;
    void SetCompareByText(bool value) { compareByText_ = value; }
    TtlFilterCriteria& Criteria() const { return *criteria_; }

private:
    int compare(const TtlFilterValueItem& item, const QVariant& value, const QString& text) const;
    int firstValueIndex() const;
    int indexOfKind(TtlFilterValueItemKind kind) const;

    TtlFilterCriteria* criteria_;
    std::vector<TtlFilterValueItem> items_;
    bool compareByText_ = false;
};

// ---- criteria

// A property a subclass stores with the component form: binary data written and read by
// the two functions; stored only when HasData.
struct TtlFilterDefinedProperty {
    QString Name;
    std::function<void(TStream&)> ReadData;
    std::function<void(TStream&)> WriteData;
    bool HasData = false;
};

// A published property a subclass stores with the component form: a Boolean or a text,
// stored as a tagged value only when it differs from its default.
struct TtlFilterPublishedProperty {
    QString Name;
    QVariant Value;
    QVariant Default;
    std::function<void(const QVariant&)> SetValue;
};

// The root of a filter: the tree of conditions and groups, the options of evaluation and the
// texts. A subclass supplies what the fields are: ids, record values, names and captions.
class TtlFilterCriteria : public TObject {
public:
    using TNotifyEvent = std::function<void(TtlFilterCriteria& sender)>;

    TtlFilterCriteria();
    ~TtlFilterCriteria() override;
    TtlFilterCriteria(const TtlFilterCriteria&) = delete;
    TtlFilterCriteria& operator=(const TtlFilterCriteria&) = delete;

    // ---- properties
    int MaxValueListCount() const { return maxValueListCount_; }
    void SetMaxValueListCount(int value) { maxValueListCount_ = value; }
    TtlFilterCriteriaOptions Options() const { return options_; }
    void SetOptions(TtlFilterCriteriaOptions value);
    QChar PercentWildcard() const { return percentWildcard_; }
    void SetPercentWildcard(QChar value);
    QChar UnderscoreWildcard() const { return underscoreWildcard_; }
    void SetUnderscoreWildcard(QChar value);
    const QString& DateTimeFormat() const { return dateTimeFormat_; }
    void SetDateTimeFormat(const QString& value);
    bool TranslateBetween() const { return translateBetween_; }
    void SetTranslateBetween(bool value) { translateBetween_ = value; }
    bool TranslateIn() const { return translateIn_; }
    void SetTranslateIn(bool value) { translateIn_ = value; }
    bool SupportedLike() const { return supportedLike_; }
    void SetSupportedLike(bool value) { supportedLike_ = value; }
    TNotifyEvent OnChanged;

    TtlFilterCriteriaItemList& Root() const { return *root_; }

    // ---- operations
    void BeginUpdate();
    void EndUpdate();
    // Marks a change; reported at once outside an update.
    virtual void Changed();
    // Adds a condition to the group, or to the root when there is none.
    virtual TtlFilterCriteriaItem* AddItem(TtlFilterCriteriaItemList* parent,
                                           TtlFilterItemLink itemLink,
                                           TtlFilterOperatorKind operatorKind,
                                           const QVariant& value, const QString& displayValue);
    void Clear();
    // Removes every condition of the link, depth-first; emptied groups stay.
    void RemoveItemByItemLink(TtlFilterItemLink itemLink);
    // The first condition of the link, depth-first in item order.
    virtual TtlFilterCriteriaItem* FindItemByItemLink(TtlFilterItemLink itemLink) const;
    virtual bool IsEmpty() const;
    // Whether the record passes the filter.
    bool IsRecordMatched(int recordIndex) const;
    // The filter expression and the readable caption.
    virtual QString FilterText() const;
    virtual QString FilterCaption() const;
    virtual QString BuildText(bool display) const;

    virtual void Assign(const TtlFilterCriteria& source);
    virtual void RestoreDefaults();
    // The binary image of the tree.
    virtual void ReadData(TStream& stream);
    virtual void WriteData(TStream& stream) const;
    // The component form: the published properties and the defined ones.
    virtual void ReadFromStream(TStream& stream);
    virtual void WriteToStream(TStream& stream);

    // ---- what a subclass supplies
    virtual int GetIDByItemLink(TtlFilterItemLink itemLink) const = 0;
    virtual TtlFilterItemLink GetItemLinkByID(int id) const = 0;
    virtual QVariant GetRecordValue(const TtlFilterCriteriaItem& item, int recordIndex) const = 0;
    virtual QString GetFieldCaption(const TtlFilterCriteriaItem& item) const = 0;
    virtual QString GetFieldName(const TtlFilterCriteriaItem& item) const = 0;
    // The item class.
    virtual std::unique_ptr<TtlFilterCriteriaItem> CreateItem(TtlFilterCriteriaItemList* parent,
                                                              TtlFilterItemLink itemLink,
                                                              TtlFilterOperatorKind operatorKind,
                                                              const QVariant& value,
                                                              const QString& displayValue);
    // The value-list class.
    virtual std::unique_ptr<TtlFilterValueList> CreateValueList();

    // ---- texts
    virtual QString GetBooleanText(const QVariant& value) const;
    virtual QString GetDateText(const QVariant& value) const;
    // Lets a subclass change the filter text of an operand value.
    virtual void FormatFilterTextValue(const TtlFilterCriteriaItem& item, const QVariant& value,
                                       QString& text) const;
    virtual QString GetConditionText(const TtlFilterCriteriaItem& item, bool display) const;
    virtual QString GetConditionFieldText(const TtlFilterCriteriaItem& item, bool display) const;
    virtual QString GetConditionOperatorText(const TtlFilterCriteriaItem& item, bool display) const;
    virtual QString GetConditionValueText(const TtlFilterCriteriaItem& item, bool display) const;

    // ---- evaluation
    virtual void RefreshDateRanges();
    // Currency to double, strings upper-cased with fcoCaseInsensitive, arrays per element.
    virtual void PrepareValue(QVariant& value) const;
    // Null, or with fcoSoftNull also an empty string.
    virtual bool IsValueNull(const QVariant& value) const;

protected:
    // Reports a pending change when no update is open.
    virtual void CheckChanges();
    virtual void DoChanged();
    virtual void AssignEvents(const TtlFilterCriteria& source);
    virtual void AssignItems(const TtlFilterCriteria& source);
    // The published properties of a subclass, stored after those of the criteria.
    virtual void PublishedProperties(std::vector<TtlFilterPublishedProperty>& properties);
    // The binary properties the component form stores after the published ones.
    virtual void DefineProperties(std::vector<TtlFilterDefinedProperty>& properties);

private:
    void readItems(TStream& stream, TtlFilterCriteriaItemList* parent, int count, int depth);
    void setProperty(const QString& name, std::uint8_t kind, TStream& stream,
                     const std::vector<TtlFilterPublishedProperty>& published,
                     std::vector<TtlFilterDefinedProperty>& defined);

    std::unique_ptr<TtlFilterCriteriaItemList> root_;
    int maxValueListCount_ = 0;
    TtlFilterCriteriaOptions options_;
    QChar percentWildcard_ = u'%';
    QChar underscoreWildcard_ = u'_';
    QString dateTimeFormat_;
    bool translateBetween_ = false;
    bool translateIn_ = false;
    bool supportedLike_ = true;
    int lockCount_ = 0;
    bool changed_ = false;
};

// Groups nest at most this deep in a binary image.
inline constexpr int MaxFilterImageDepth = 64;

}  // namespace yb

Q_DECLARE_OPERATORS_FOR_FLAGS(yb::TtlFilterCriteriaOptions)
