#pragma once

// The data-aware in-place editor's links. The link reports its dataset's events through two
// hooks, so a column or an editor can follow a second dataset without deriving a link.

#include "lib/UIclassic/utlEditer.h"
#include "platform/data/DB.h"
#include "platform/data/FieldTypes.h"

#include <QString>

#include <functional>

namespace yb {

// Signs and the decimal point in a numeric field's text, with the caret at `caret`: a sign only
// into an empty text or first when there is none yet; no decimal point in an integer field and
// one at most in other numeric fields. Other fields and characters pass (the field's own
// character test runs beside this).
bool NumericKeyAccepted(TFieldType type, const QString& text, int caret, QChar key);

// The data grid's cell editor: the pick-list editor whose list shows the current column's pick
// list with the column's visible rows, and whose accepted choice goes into the field at once.
class TgaDBGridInplaceEdit : public TgaInplaceEditList {
public:
    using TgaInplaceEditList::TgaInplaceEditList;
    void DropDown() override;
    void CloseUp(bool accept) override;
};

class TgaLookupSourceLink : public TDataLink {
public:
    std::function<void(TgaLookupSourceLink&)> OnDataChange;
    std::function<void(TgaLookupSourceLink&)> OnLayoutChange;

protected:
    void ActiveChanged() override;
    void DataSetChanged() override { dataChange(); }
    void LayoutChanged() override { layoutChange(); }
    void RecordChanged(TField* field) override;

private:
    void dataChange() {
        if (OnDataChange) OnDataChange(*this);
    }
    void layoutChange() {
        if (OnLayoutChange) OnLayoutChange(*this);
    }
};

}  // namespace yb
