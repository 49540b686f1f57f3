/*
 * Turns definition texts into fields of the calculator's dataset and fills result fields from the
 * current record. For each definition, TtlExpressionParameters keeps its parser, a result field,
 * the source fields without duplicates and the trigger fields. Calculate evaluates the expression
 * with each identifier read as the current float value of a dataset field. TtlExpressionCalculator
 * owns these objects: change events from its two lists create or redefine an entry's object on add
 * and insert, and free it on delete and clear. NoteChangedField defers work: each call first
 * handles the field noted earlier, and Rebind redefines every entry after the dataset's fields
 * change.
 */
#include "lib/UIclassic/core/utlDbCalculatedFields.h"

#include "lib/UIclassic/core/ugdClasses.h"
#include "lib/UIclassic/core/utlDbDataController.h"

#include <algorithm>
#include <utility>

namespace yb {

// ---- TtlExpressionParameters

TtlExpressionParameters::TtlExpressionParameters(TtlExpressionCalculator& calculator,
                                                 const QString& text)
    : calculator_(&calculator) {
    // Define returns early while the dataset is inactive. An object built then keeps a null result
    // field, so Calculate does nothing until Rebind defines it again.
    Define(text);
}

void TtlExpressionParameters::Define(const QString& text) {
    // The return comes before the lists are cleared, so an inactive dataset leaves the fields
    // found by the last successful definition in place.
    if (!calculator_->Active()) return;
    parser_.Parse(text);
    TDataSet& ds = *calculator_->DataSet();
    // A new definition replaces the fields of the old one (the dataset may have reopened).
    resultField_ = ds.FindField(parser_.ResultName());
    sourceFields_.clear();
    sourceNames_.clear();
    triggerFields_.clear();
    for (const QString& name : parser_.Identifiers()) {
        TField* field = ds.FindField(name);
        // Unknown identifiers and repeats are skipped. For example, "A + A * B" with both fields
        // present gives the sources A and B, in first-seen order.
        if (field == nullptr || sourceNames_.contains(name)) continue;
        sourceNames_.append(name);
        sourceFields_.push_back(field);
    }
    for (const QString& name : parser_.Triggers()) {
        // Trigger names with no field are dropped. If none of them match, triggerFields_ stays
        // empty and DependsOn treats the definition as having no triggers.
        if (TField* field = ds.FindField(name)) triggerFields_.push_back(field);
    }
}

bool TtlExpressionParameters::DependsOn(const TField* field) const {
    if (std::find(sourceFields_.begin(), sourceFields_.end(), field) == sourceFields_.end()) {
        return false;
    }
    // With sources A and B and trigger B: A gives false, B gives true, and a field outside the
    // sources gives false whatever the triggers are.
    return triggerFields_.empty() ||
           std::find(triggerFields_.begin(), triggerFields_.end(), field) != triggerFields_.end();
}

void TtlExpressionParameters::Calculate() {
    if (resultField_ == nullptr) return;  // names no dataset field: nothing to store
    const TtlExpressionCalculator& calc = *calculator_;
    // The expression is parsed again on every call. Identifiers are resolved through Resolve
    // during that parse, so the tree holds the field values current at this moment.
    const TtlExpressionPtr tree =
        ParseExpression(parser_.Expression(),
                        [&calc](const QString& identifier, std::unique_ptr<TtlParameterList>&) {
                            return calc.Resolve(identifier);
                        });
    try {
        // Only EInvalidOp is caught; any other exception from evaluation or from storing the value
        // reaches the caller.
        resultField_->SetAsFloat(tree->AsFloat());
    } catch (const EInvalidOp&) {  // NOLINT(bugprone-empty-catch): no number, the field keeps
    }                              // its value
}

// ---- TtlExpressionCalculator

TtlExpressionCalculator::TtlExpressionCalculator(TtlCustomDbDataController& controller)
    : controller_(&controller) {
    // Both lists share one handler, and the list passed in tells it which entry changed.
    const auto handler = [this](TgdEventStringList& list, const TgdStringListEventObj& change) {
        listChanged(list, change);
    };
    definitions_.OnChange = handler;
    loadTime_.OnChange = handler;
}

TtlExpressionCalculator::~TtlExpressionCalculator() {
    // The handlers are cleared first because owned_ is declared after both lists and is destroyed
    // before them; any change event raised while a list is destroyed would otherwise reach
    // freeParameters.
    definitions_.OnChange = nullptr;
    loadTime_.OnChange = nullptr;
}

TDataSet* TtlExpressionCalculator::DataSet() const {
    return controller_->DataSet();
}

bool TtlExpressionCalculator::Active() const {
    const TDataSet* ds = DataSet();
    return ds != nullptr && ds->Active();
}

void TtlExpressionCalculator::listChanged(TgdEventStringList& list,
                                          const TgdStringListEventObj& change) {
    switch (change.Kind) {
        case TgdStringListEventObj::ckAdd:
        case TgdStringListEventObj::ckInsert:
            parseEntry(list, change.Index);
            break;
        case TgdStringListEventObj::ckDelete:
            // Reads the object at change.Index, so the event must arrive while the deleted entry
            // is still in the list.
            freeParameters(list.Objects(change.Index));
            break;
        case TgdStringListEventObj::ckClear:
            for (int i = 0; i < list.Count(); ++i)
                freeParameters(list.Objects(i));
            break;
        // Other change kinds leave the parsed objects unchanged; the current texts are parsed
        // again only by Rebind.
        default:
            break;
    }
}

void TtlExpressionCalculator::parseEntry(TgdEventStringList& list, int index) {
    // An existing object is redefined in place, so pointers to it held elsewhere stay valid.
    if (auto* existing = dynamic_cast<TtlExpressionParameters*>(list.Objects(index))) {
        existing->Define(list.Strings(index));
        return;
    }
    auto parameters = std::make_unique<TtlExpressionParameters>(*this, list.Strings(index));
    // The list keeps a non-owning pointer; owned_ holds the only owner.
    list.SetObjects(index, parameters.get());
    owned_.push_back(std::move(parameters));
}

void TtlExpressionCalculator::freeParameters(TObject* object) {
    // Removes by pointer identity. A null or unknown object removes nothing.
    std::erase_if(owned_, [object](const auto& p) { return p.get() == object; });
}

void TtlExpressionCalculator::CalculateLoadTime() {
    for (int i = 0; i < loadTime_.Count(); ++i) {
        if (auto* p = dynamic_cast<TtlExpressionParameters*>(loadTime_.Objects(i))) {
            p->Calculate();
        }
    }
}

void TtlExpressionCalculator::NoteChangedField(TField* field) {
    // Noting A and then B recalculates A's dependents on the second call and leaves B waiting for
    // the next call or a RecalculateNoted.
    RecalculateNoted();
    noted_ = field;
}

void TtlExpressionCalculator::RecalculateNoted() {
    // Nothing runs unless the record holds unsaved changes, so merely moving between fields
    // recomputes nothing.
    if (noted_ == nullptr || !Active() || !DataSet()->Modified()) return;
    for (int i = 0; i < definitions_.Count(); ++i) {
        auto* p = dynamic_cast<TtlExpressionParameters*>(definitions_.Objects(i));
        if (p != nullptr && p->DependsOn(noted_)) p->Calculate();
    }
}

void TtlExpressionCalculator::RecalculateEdited() {
    RecalculateNoted();
    // The edit-time results are stored before the load-time definitions run, so the load-time ones
    // read the updated values.
    CalculateLoadTime();
}

void TtlExpressionCalculator::Rebind() {
    // The noted pointer is dropped because it may refer to a field that no longer exists.
    noted_ = nullptr;  // the dataset's fields may be new ones
    for (int i = 0; i < definitions_.Count(); ++i)
        parseEntry(definitions_, i);
    for (int i = 0; i < loadTime_.Count(); ++i)
        parseEntry(loadTime_, i);
}

TtlExpressionPtr TtlExpressionCalculator::Resolve(const QString& identifier) const {
    if (!Active()) return nullptr;
    const TField* field = DataSet()->FindField(identifier);
    if (field == nullptr) return nullptr;
    // An inactive dataset or an unknown name gives a null expression; otherwise the field's
    // current value is wrapped as a float literal.
    return std::make_unique<TtlFloatLiteral>(field->AsFloat());
}

}  // namespace yb
