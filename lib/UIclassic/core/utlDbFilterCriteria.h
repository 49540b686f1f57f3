#pragma once

// The row filter of the data controller: filter criteria whose conditions name controller
// fields and read records from the store, the kind the controller makes (it may also hand
// the filter to the dataset), their value lists and the controller's extra criteria. The
// grid view's row filter (TgaGridFilter in utlDbGridView) sets its conditions in them.

#include "lib/UIclassic/core/utlFilter.h"
#include "platform/data/DB.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace yb {

class TtlCustomDbDataController;

class TtlDataFilterCriteria;

// The drop-down values of a controller field: the fixed entries, then every distinct value.
class TtlDataFilterValueList : public TtlFilterValueList {
public:
    using TtlFilterValueList::TtlFilterValueList;
    // Fills the list from the store for the field at an item index.
    virtual void Load(int itemIndex);
};

// Filter criteria whose conditions name controller fields (their item link is the
// TtlDbField); records are read from the controller's store.
class TtlDataFilterCriteria : public TtlFilterCriteria {
public:
    using TGetValueListEvent = std::function<void(TtlFilterCriteria& sender, int itemIndex,
                                                  TtlDataFilterValueList& valueList)>;

    explicit TtlDataFilterCriteria(TtlCustomDbDataController& controller);
    ~TtlDataFilterCriteria() override;

    bool Active() const { return active_; }
    void SetActive(bool active);
    TGetValueListEvent OnGetValueList;

    virtual std::unique_ptr<TtlDataFilterValueList> CreateDataValueList();
    // Whether the controller filters its rows with these criteria.
    virtual bool IsFiltering() const;
    TtlCustomDbDataController& Controller() const { return *controller_; }
    bool Destroying() const { return destroying_; }

    TtlFilterCriteriaItem* AddItem(TtlFilterCriteriaItemList* parent, TtlFilterItemLink itemLink,
                                   TtlFilterOperatorKind operatorKind, const QVariant& value,
                                   const QString& displayValue) override;
    TtlFilterCriteriaItem* FindItemByItemLink(TtlFilterItemLink itemLink) const override;
    void Assign(const TtlFilterCriteria& source) override;

    int GetIDByItemLink(TtlFilterItemLink itemLink) const override;
    TtlFilterItemLink GetItemLinkByID(int id) const override;
    QVariant GetRecordValue(const TtlFilterCriteriaItem& item, int recordIndex) const override;
    QString GetFieldCaption(const TtlFilterCriteriaItem& item) const override;
    QString GetFieldName(const TtlFilterCriteriaItem& item) const override;
    std::unique_ptr<TtlFilterValueList> CreateValueList() override;

protected:
    void DoChanged() override;
    void AssignEvents(const TtlFilterCriteria& source) override;
    void PublishedProperties(std::vector<TtlFilterPublishedProperty>& properties) override;
    void DefineProperties(std::vector<TtlFilterDefinedProperty>& properties) override;
    // The controller's own criteria, not one of its extra ones.
    bool IsOwn() const;
    // Sets Active without reporting a change.
    void ResetActive() { active_ = false; }

private:
    // A controller field given as itself or by its item id.
    TtlFilterItemLink fieldLink(TtlFilterItemLink link) const;

    TtlCustomDbDataController* controller_;
    bool active_ = false;
    bool destroying_ = false;
};

// The criteria the controller makes: a change posts a pending edit first and is announced
// with the filter text.
class TtlDBDataFilterCriteria : public TtlDataFilterCriteria {
public:
    using TBeforeChangeEvent = std::function<void(TtlDBDataFilterCriteria& sender,
                                                  TDataSet* dataSet, const QString& filterText)>;
    using TFormatFilterTextValueEvent = std::function<void(
        TtlDBDataFilterCriteria& sender, const QVariant& value, QString& displayValue)>;

    using TtlDataFilterCriteria::TtlDataFilterCriteria;

    // Hands the filter to the dataset as its Filter text instead of filtering the rows.
    bool AutoDataSetFilter() const { return autoDataSetFilter_; }
    void SetAutoDataSetFilter(bool value) { autoDataSetFilter_ = value; }
    bool IgnoreOrigin() const { return ignoreOrigin_; }
    void SetIgnoreOrigin(bool value) { ignoreOrigin_ = value; }
    TBeforeChangeEvent OnBeforeChange;
    TFormatFilterTextValueEvent OnFormatFilterTextValue;

    bool IsFiltering() const override;
    void Assign(const TtlFilterCriteria& source) override;
    void RestoreDefaults() override;
    void FormatFilterTextValue(const TtlFilterCriteriaItem& item, const QVariant& value,
                               QString& text) const override;

protected:
    void DoChanged() override;
    void AssignEvents(const TtlFilterCriteria& source) override;
    void PublishedProperties(std::vector<TtlFilterPublishedProperty>& properties) override;

private:
    void applyToDataSet(TDataSet& ds);

    bool autoDataSetFilter_ = false;
    bool ignoreOrigin_ = true;
};

// The controller's extra filter criteria. Owns them: deleting or clearing frees them.
class TtlDataFilterList {
public:
    TObject* Add(std::unique_ptr<TObject> criteria);
    int Count() const { return static_cast<int>(items_.size()); }
    TObject* Items(int index) const { return items_.at(static_cast<std::size_t>(index)).get(); }
    int IndexOf(const TObject* criteria) const;
    void Delete(int index);
    void Clear();
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::unique_ptr<TObject>> items_;
};

}  // namespace yb
