/*
 * Filter criteria bound to a data controller. TtlDataFilterValueList fills the filter box's value
 * list from the controller's stored records. TtlDataFilterCriteria translates item links to and
 * from controller fields and item ids, reads record values through the controller, and asks the
 * controller to refresh when it changes, but only when it is the controller's own criteria.
 * TtlDBDataFilterCriteria adds the dataset side: it posts a pending edit first, can hand the
 * filter to a handler or to the dataset's own Filter, and focuses the first row after the refresh.
 * TtlDataFilterList owns a set of criteria objects.
 */
#include "lib/UIclassic/core/utlDbFilterCriteria.h"

#include "lib/UIclassic/core/utlDbDataController.h"
#include "lib/UIclassic/core/utlFilterConst.h"
#include "platform/win/Finally.h"

#include <utility>

namespace yb {

// ---- TtlDataFilterValueList

void TtlDataFilterValueList::Load(int itemIndex) {
    // The cast holds for lists made by CreateDataValueList, which passes a TtlDataFilterCriteria.
    auto& criteria = static_cast<TtlDataFilterCriteria&>(Criteria());
    TtlCustomDbDataController& c = criteria.Controller();
    Clear();
    TtlDbField& field = c.Fields().Items(itemIndex);
    // Whether entries compare by display text is the controller's choice for this field.
    SetCompareByText(c.FilterValueListByDisplayText(field));
    // The fixed All and Custom entries come first, then the record values, then the blank entries.
    Add(fviAll, VarNull(), false, FilterResourceString(SFilterBoxAllCaption));
    Add(fviCustom, VarNull(), false, FilterResourceString(SFilterBoxCustomCaption));
    bool nulls = false;
    // Each stored record is read; records A, null, B add value entries for A and B with their
    // display texts, and the null adds the Blanks and NonBlanks pair afterwards.
    for (int record = 0; record < c.RecordCount(); ++record) {
        const QVariant value = c.GetValue(record, field);
        if (criteria.IsValueNull(value)) {
            nulls = true;
        } else {
            Add(fviValue, value, false, c.GetDisplayText(record, field));
        }
    }
    if (nulls) {
        Add(fviBlanks, VarNull(), false, FilterResourceString(SFilterBoxBlanksCaption));
        Add(fviNonBlanks, VarNull(), false, FilterResourceString(SFilterBoxNonBlanksCaption));
    }
    // The handler runs last, so it sees and can change the complete list.
    if (criteria.OnGetValueList) criteria.OnGetValueList(criteria, itemIndex, *this);
}

// ---- TtlDataFilterCriteria

TtlDataFilterCriteria::TtlDataFilterCriteria(TtlCustomDbDataController& controller)
    : controller_(&controller) {}

// destroying_ is set first so any change notification raised during teardown returns at once in
// DoChanged.
TtlDataFilterCriteria::~TtlDataFilterCriteria() {
    destroying_ = true;
    active_ = false;
}

// Only a real change of the flag notifies.
void TtlDataFilterCriteria::SetActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    Changed();
}

std::unique_ptr<TtlDataFilterValueList> TtlDataFilterCriteria::CreateDataValueList() {
    return std::make_unique<TtlDataFilterValueList>(*this);
}

// The base factory returns the data list, which Load relies on when it casts its criteria back.
std::unique_ptr<TtlFilterValueList> TtlDataFilterCriteria::CreateValueList() {
    return CreateDataValueList();
}

// An active criteria with no items doesn't filter.
bool TtlDataFilterCriteria::IsFiltering() const {
    return active_ && !IsEmpty();
}

// Only the criteria installed as the controller's filterCriteria_ drive the controller in
// DoChanged.
bool TtlDataFilterCriteria::IsOwn() const {
    return controller_->filterCriteria_.get() == this;
}

// A link counts as a field only if it is the address of one of the controller's fields; any other
// value is read as an item id, so a link holding 7 resolves through ItemById(7).
TtlFilterItemLink TtlDataFilterCriteria::fieldLink(TtlFilterItemLink link) const {
    TtlCustomDataFieldList& fields = controller_->Fields();
    for (int i = 0; i < fields.Count(); ++i) {
        if (&fields.Items(i) == link) return link;
    }
    // Anything else is an item id.
    return GetItemLinkByID(static_cast<int>(reinterpret_cast<std::intptr_t>(link)));
}

TtlFilterCriteriaItem* TtlDataFilterCriteria::AddItem(TtlFilterCriteriaItemList* parent,
                                                      TtlFilterItemLink itemLink,
                                                      TtlFilterOperatorKind operatorKind,
                                                      const QVariant& value,
                                                      const QString& displayValue) {
    return TtlFilterCriteria::AddItem(parent, fieldLink(itemLink), operatorKind, value,
                                      displayValue);
}

TtlFilterCriteriaItem* TtlDataFilterCriteria::FindItemByItemLink(TtlFilterItemLink itemLink) const {
    return TtlFilterCriteria::FindItemByItemLink(fieldLink(itemLink));
}

void TtlDataFilterCriteria::Assign(const TtlFilterCriteria& source) {
    const auto* data = dynamic_cast<const TtlDataFilterCriteria*>(&source);
    // A source that isn't data criteria is copied by the base alone, and the active flag is
    // untouched.
    if (data == nullptr) {
        TtlFilterCriteria::Assign(source);
        return;
    }
    // EndUpdate runs even if the base Assign throws.
    BeginUpdate();
    const Finally close([this] { EndUpdate(); });
    TtlFilterCriteria::Assign(source);
    if (active_ != data->active_) {
        active_ = data->active_;
        Changed();
    }
}

int TtlDataFilterCriteria::GetIDByItemLink(TtlFilterItemLink itemLink) const {
    // A null link gives id -1.
    const auto* field = static_cast<const TtlDbField*>(itemLink);
    return field != nullptr ? controller_->ItemId(*field) : -1;
}

TtlFilterItemLink TtlDataFilterCriteria::GetItemLinkByID(int id) const {
    // An item that isn't a TtlDbField gives a null link.
    return dynamic_cast<TtlDbField*>(controller_->ItemById(id));
}

QVariant TtlDataFilterCriteria::GetRecordValue(const TtlFilterCriteriaItem& item,
                                               int recordIndex) const {
    auto* field = static_cast<TtlDbField*>(item.ItemLink());
    // Values come from the controller's stored record; a link with no field reads as Null.
    return field != nullptr ? controller_->GetValue(recordIndex, *field) : VarNull();
}

QString TtlDataFilterCriteria::GetFieldCaption(const TtlFilterCriteriaItem& item) const {
    // Captions and names are looked up by item id, so a null link asks for id -1.
    return controller_->ItemCaption(GetIDByItemLink(item.ItemLink()));
}

QString TtlDataFilterCriteria::GetFieldName(const TtlFilterCriteriaItem& item) const {
    return controller_->ItemFieldName(GetIDByItemLink(item.ItemLink()));
}

void TtlDataFilterCriteria::DoChanged() {
    // Borrowed criteria, or either object being destroyed, change nothing in the controller.
    if (!IsOwn() || destroying_ || controller_->destroying_) return;
    TDataSet* ds = controller_->DataSet();
    // With no active dataset the controller's edit is ended before the refresh is requested, and
    // the base notification follows.
    if (ds == nullptr || !ds->Active()) controller_->EndEdit();
    controller_->RequestRefresh();
    TtlFilterCriteria::DoChanged();
}

void TtlDataFilterCriteria::AssignEvents(const TtlFilterCriteria& source) {
    TtlFilterCriteria::AssignEvents(source);
    if (const auto* data = dynamic_cast<const TtlDataFilterCriteria*>(&source)) {
        OnGetValueList = data->OnGetValueList;
    }
}

void TtlDataFilterCriteria::PublishedProperties(
    std::vector<TtlFilterPublishedProperty>& properties) {
    TtlFilterCriteria::PublishedProperties(properties);
    // Active is published with the setter that notifies on change.
    properties.push_back({QStringLiteral("Active"), active_, false,
                          [this](const QVariant& value) { SetActive(value.toBool()); }});
}

void TtlDataFilterCriteria::DefineProperties(std::vector<TtlFilterDefinedProperty>& properties) {
    TtlFilterCriteria::DefineProperties(properties);
    // The criteria are stored only when the root isn't a plain And or holds items, so an empty And
    // tree writes nothing.
    properties.push_back({QStringLiteral("Criteria"), [this](TStream& stream) { ReadData(stream); },
                          [this](TStream& stream) { WriteData(stream); },
                          Root().BoolOperator() != fboAnd || !IsEmpty()});
}

// ---- TtlDBDataFilterCriteria

bool TtlDBDataFilterCriteria::IsFiltering() const {
    // The controller's own filtering is off whenever a before-change handler or the automatic
    // dataset filter is set; DoChanged hands both the dataset and the filter text.
    return TtlDataFilterCriteria::IsFiltering() && !OnBeforeChange && !autoDataSetFilter_;
}

void TtlDBDataFilterCriteria::Assign(const TtlFilterCriteria& source) {
    BeginUpdate();
    const Finally close([this] { EndUpdate(); });
    TtlDataFilterCriteria::Assign(source);
    // The two flags are copied only from another DB criteria; any other source leaves them as they
    // were.
    if (const auto* db = dynamic_cast<const TtlDBDataFilterCriteria*>(&source)) {
        autoDataSetFilter_ = db->autoDataSetFilter_;
        ignoreOrigin_ = db->ignoreOrigin_;
    }
}

void TtlDBDataFilterCriteria::RestoreDefaults() {
    BeginUpdate();
    const Finally close([this] { EndUpdate(); });
    TtlDataFilterCriteria::RestoreDefaults();
    autoDataSetFilter_ = false;
    // Defaults: no automatic dataset filter, and origin ignored.
    ignoreOrigin_ = true;
}

void TtlDBDataFilterCriteria::FormatFilterTextValue(const TtlFilterCriteriaItem& item,
                                                    const QVariant& value, QString& text) const {
    TtlDataFilterCriteria::FormatFilterTextValue(item, value, text);
    // The handler gets the last word over the text the base produced.
    if (OnFormatFilterTextValue) {
        OnFormatFilterTextValue(const_cast<TtlDBDataFilterCriteria&>(*this), value, text);
    }
}

void TtlDBDataFilterCriteria::DoChanged() {
    TtlCustomDbDataController& c = Controller();
    if (!IsOwn() || Destroying() || c.Destroying()) return;
    TDataSet* ds = c.DataSet();
    // A record being edited or inserted is posted before the filter changes; if the post throws,
    // the active state is reset and the error passes on.
    if (ds != nullptr && (ds->State() == dsEdit || ds->State() == dsInsert)) {
        try {
            c.Post();
        } catch (...) {
            // The filter can't apply over a record that won't post.
            ResetActive();
            throw;
        }
    }
    // Order: the handler sees the new text, then the dataset filter is set, then the base asks the
    // controller to refresh.
    if (OnBeforeChange) OnBeforeChange(*this, ds, FilterText());
    if (autoDataSetFilter_ && ds != nullptr) applyToDataSet(*ds);
    TtlDataFilterCriteria::DoChanged();
    // After the refresh, an active bidirectional dataset with rows and no focused row gets row 0
    // focused.
    if (c.Provider().IsActiveAndBidirectional() && c.FocusedRowIndex() < 0 && c.RowCount() > 0) {
        c.SetFocusedRowIndex(0);
    }
}

void TtlDBDataFilterCriteria::applyToDataSet(TDataSet& ds) {
    const QString text = FilterText();
    // Case-insensitive criteria map to foCaseInsensitive, everything else to no options.
    const int options = Options().testFlag(fcoCaseInsensitive) ? foCaseInsensitive : 0;
    const bool filtered = Active() && !text.isEmpty();
    // Nothing is touched when filter, options and filtered state already match; inactive criteria
    // with text X leave Filter X but set Filtered false.
    if (ds.Filter() == text && ds.FilterOptions() == options && ds.Filtered() == filtered) return;
    // Controls are disabled around the three setters and re-enabled even if one throws.
    ds.DisableControls();
    const Finally enable([&ds] { ds.EnableControls(); });
    ds.SetFilter(text);
    ds.SetFilterOptions(options);
    ds.SetFiltered(filtered);
}

void TtlDBDataFilterCriteria::AssignEvents(const TtlFilterCriteria& source) {
    TtlDataFilterCriteria::AssignEvents(source);
    if (const auto* db = dynamic_cast<const TtlDBDataFilterCriteria*>(&source)) {
        OnBeforeChange = db->OnBeforeChange;
        OnFormatFilterTextValue = db->OnFormatFilterTextValue;
    }
}

void TtlDBDataFilterCriteria::PublishedProperties(
    std::vector<TtlFilterPublishedProperty>& properties) {
    TtlDataFilterCriteria::PublishedProperties(properties);
    // These setters write the member straight through the captured reference, with no Changed
    // notification, unlike the other entries, which use their setters.
    const auto flag = [](bool& field) {
        return [&field](const QVariant& value) { field = value.toBool(); };
    };
    properties.insert(
        properties.end(),
        {{QStringLiteral("AutoDataSetFilter"), autoDataSetFilter_, false, flag(autoDataSetFilter_)},
         {QStringLiteral("DateTimeFormat"), DateTimeFormat(), QString(),
          [this](const QVariant& value) { SetDateTimeFormat(VarToStr(value)); }},
         {QStringLiteral("IgnoreOrigin"), ignoreOrigin_, true, flag(ignoreOrigin_)},
         {QStringLiteral("TranslateBetween"), TranslateBetween(), false,
          [this](const QVariant& value) { SetTranslateBetween(value.toBool()); }},
         {QStringLiteral("TranslateIn"), TranslateIn(), false,
          [this](const QVariant& value) { SetTranslateIn(value.toBool()); }},
         {QStringLiteral("SupportedLike"), SupportedLike(), true,
          [this](const QVariant& value) { SetSupportedLike(value.toBool()); }}});
}

// ---- TtlDataFilterList

TObject* TtlDataFilterList::Add(std::unique_ptr<TObject> criteria) {
    // The list owns the criteria; the returned pointer is only a view of it.
    items_.push_back(std::move(criteria));
    return items_.back().get();
}

int TtlDataFilterList::IndexOf(const TObject* criteria) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].get() == criteria) return static_cast<int>(i);
    }
    return -1;
}

void TtlDataFilterList::Delete(int index) {
    // Out of the list before it goes: its destruction must not find itself listed.
    std::unique_ptr<TObject> gone = std::move(items_.at(static_cast<std::size_t>(index)));
    items_.erase(items_.begin() + index);
}

void TtlDataFilterList::Clear() {
    // Criteria are deleted from the last one, each out of the list before it is destroyed.
    while (!items_.empty())
        Delete(Count() - 1);
}

}  // namespace yb
