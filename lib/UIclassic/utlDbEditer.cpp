#include "lib/UIclassic/utlDbEditer.h"

#include "lib/UIclassic/utlDbGrids.h"

namespace yb {

void TgaLookupSourceLink::ActiveChanged() {
    layoutChange();
    dataChange();
}

void TgaLookupSourceLink::RecordChanged(TField* /*field*/) {
    // A change of one field and a reset of the whole record both refresh the lookups.
    dataChange();
}

bool NumericKeyAccepted(TFieldType type, const QString& text, int caret, QChar key) {
    const bool integer = IsIntegerFieldType(type) || type == ftLargeint;
    if (key.isNull() || (!integer && !IsFloatFieldType(type))) return true;
    if (key == u'+' || key == u'-') {
        return text.isEmpty() || (caret == 0 && !text.startsWith(u'+') && !text.startsWith(u'-'));
    }
    if (key == u'.') return !integer && !text.contains(u'.');
    return true;
}

namespace {
IgaCustomDbGridView* dbView(TgaInplaceEdit& editor) {
    return dynamic_cast<IgaCustomDbGridView*>(editor.GetView().get());
}
}  // namespace

void TgaDBGridInplaceEdit::DropDown() {
    if (ListVisible() || isReadOnly() || !MayModify()) return;
    if (IgaCustomDbGridView* view = dbView(*this); view != nullptr && ActiveList() == PickList())
        SetDropDownRows(view->DropDownRows());
    TgaInplaceEditList::DropDown();
}

void TgaDBGridInplaceEdit::CloseUp(bool accept) {
    if (!ListVisible() || ActiveList() == nullptr) return;
    const QListWidgetItem* item = ActiveList()->currentItem();
    const bool chosen = item != nullptr && item->isSelected();
    const QString value = chosen ? item->text() : QString();
    TgaInplaceEditList::CloseUp(false);
    if (!chosen) return;
    setText(value);
    // The field takes the value now; the edit state comes from the grid's can-modify.
    if (accept && MayModify()) {
        if (IgaCustomDbGridView* view = dbView(*this)) {
            if (std::unique_ptr<IgaField> field = view->Field()) field->SetValue(value);
        }
        setModified(false);
    }
}

}  // namespace yb
