/*
 * Implements the data-aware cell editor and the link that turns dataset events into two hooks.
 * Inside a grid the editor asks the grid's view for its column's field, pick list and lookup
 * source, and writes an accepted choice straight into that field. Alone, it keeps a data link to
 * its own field and a list link to a lookup dataset, and resolves both fields by name again
 * whenever a link reports a layout change. The lookup drop-down is refilled from the list dataset
 * on each drop-down, and an accepted item's key becomes the value. Focus and key handling keep the
 * shown text and the modified flag in step with the stand-alone field.
 */
#include "lib/UIclassic/utlDbEditer.h"

#include "lib/UIclassic/utlDbGrids.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/win/Finally.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace yb {

// Opening or closing the dataset changes both which fields exist and their values, so both hooks
// run; layout goes first, so the fields are resolved again before the data hook reads them.
void TgaLookupSourceLink::ActiveChanged() {
    layoutChange();
    dataChange();
}

void TgaLookupSourceLink::RecordChanged(TField* /*field*/) {
    // A change of one field and a reset of the whole record both refresh the lookups.
    dataChange();
}

// Integer kinds include ftLargeint. Traced: an integer field with text "12" and the caret at 0
// accepts '-'; with "-12" it refuses a second '-'; it refuses '.' always; a float field holding
// "1.5" refuses another '.'.
bool NumericKeyAccepted(TFieldType type, const QString& text, int caret, QChar key) {
    const bool integer = IsIntegerFieldType(type) || type == ftLargeint;
    // A null character and any non-numeric type pass at once.
    if (key.isNull() || (!integer && !IsFloatFieldType(type))) return true;
    if (key == u'+' || key == u'-') {
        // A sign enters empty text at any caret; otherwise only at caret 0 and only when no sign
        // leads, so "5" with the caret at 1 refuses '-'.
        return text.isEmpty() || (caret == 0 && !text.startsWith(u'+') && !text.startsWith(u'-'));
    }
    if (key == u'.') return !integer && !text.contains(u'.');
    return true;
}

// ---- TgaDBGridInplaceEdit

TgaDBGridInplaceEdit::TgaDBGridInplaceEdit(QWidget* parent) : TgaInplaceEditList(parent) {}

TgaDBGridInplaceEdit::~TgaDBGridInplaceEdit() = default;

IgaGridViewPtr TgaDBGridInplaceEdit::GetDefaultView() {
    // The view the base takes when none is set: the empty view also implements
    // IgaCustomDbGridView, so dbView's cast still succeeds.
    return std::make_shared<TgaEmptyDbGridView>();
}

IgaCustomDbGridView* TgaDBGridInplaceEdit::dbView() {
    // Null when the current view does not implement IgaCustomDbGridView; every caller checks for
    // it.
    return dynamic_cast<IgaCustomDbGridView*>(GetView().get());
}

bool TgaDBGridInplaceEdit::standAlone() {
    // Attachment to a grid picks every grid-or-alone branch below.
    return !IsAttached();
}

TgaPopupListbox* TgaDBGridInplaceEdit::DataList() {
    // Made once, on first use, and hidden; its close-up goes through CloseUp, so a choice made in
    // it is applied like any other list's.
    if (!dataList_) {
        dataList_ = std::make_unique<TgaPopupListbox>(this);
        dataList_->hide();
        dataList_->OnCloseUp = [this](bool accept) { CloseUp(accept); };
    }
    return dataList_.get();
}

bool TgaDBGridInplaceEdit::CanModify() {
    // In a grid every answer comes from the view's current column, and a missing view or field
    // refuses; alone, a missing data link or field refuses.
    if (!standAlone()) {
        IgaCustomDbGridView* view = dbView();
        if (view == nullptr || view->ReadOnly()) return false;
        const std::unique_ptr<IgaField> field = view->Field();
        return field != nullptr && field->CanModify();
    }
    TField* field = DataField();
    return dataLink_ && !dataLink_->ReadOnly() && field != nullptr && field->CanModify();
}

void TgaDBGridInplaceEdit::SetLookupList(TDataSource* source, const QString& keyFieldNames,
                                         const QString& listFieldName) {
    // The names are kept even when nothing else changes, so a later call with a source resolves
    // them. No link and no source makes nothing; with a link, a null source detaches it. Only a
    // stand-alone editor switches the lookup list on or off here; in a grid the view's
    // PrepareEditor decides.
    keyFieldNames_ = keyFieldNames;
    listFieldName_ = listFieldName;
    if (!listLink_) {
        if (source == nullptr) return;
        listLink_ = std::make_unique<TgaLookupSourceLink>();
        listLink_->OnLayoutChange = [this](TgaLookupSourceLink&) { resolveListFields(); };
    }
    listLink_->SetDataSource(source);
    resolveListFields();
    if (standAlone()) useLookupList_ = source != nullptr;
}

void TgaDBGridInplaceEdit::resolveListFields() {
    // Both handles are cleared first, so a closed dataset or a name with no field leaves them
    // empty rather than pointing at an old field.
    keyField_.reset();
    listField_.reset();
    TDataSet* ds = listLink_ ? listLink_->DataSet() : nullptr;
    if (ds == nullptr || !listLink_->Active()) return;
    // Only the first of semicolon-separated key names gives keyField_: "ID;CODE" resolves ID,
    // while Locate still searches with the whole list.
    if (TField* key = ds->FindField(keyFieldNames_.section(u';', 0, 0))) keyField_ = key->Handle();
    if (TField* shown = ds->FindField(listFieldName_)) listField_ = shown->Handle();
}

TField* TgaDBGridInplaceEdit::ListField() const {
    // A field freed with its dataset reads as null through its expired weak handle.
    return listField_.expired() ? nullptr : listField_.lock().get();
}

void TgaDBGridInplaceEdit::SetDataSource(TDataSource* source) {
    // As with the lookup link, nothing is made until a source arrives; each call then resolves the
    // field and reloads the text, so the editor shows the new source's value at once.
    if (!dataLink_) {
        if (source == nullptr) return;
        dataLink_ = std::make_unique<TgaLookupSourceLink>();
        dataLink_->OnLayoutChange = [this](TgaLookupSourceLink&) { resolveDataField(); };
        dataLink_->OnDataChange = [this](TgaLookupSourceLink&) { dataChanged(); };
    }
    dataLink_->SetDataSource(source);
    resolveDataField();
    dataChanged();
}

void TgaDBGridInplaceEdit::SetDataField(const QString& name) {
    dataFieldName_ = name;
    resolveDataField();
    dataChanged();
}

void TgaDBGridInplaceEdit::resolveDataField() {
    // An empty name leaves no field, so the editor edits nothing until a name is set.
    dataField_.reset();
    TDataSet* ds = dataLink_ ? dataLink_->DataSet() : nullptr;
    if (ds == nullptr || !dataLink_->Active() || dataFieldName_.isEmpty()) return;
    if (TField* field = ds->FindField(dataFieldName_)) dataField_ = field->Handle();
}

TField* TgaDBGridInplaceEdit::DataField() const {
    return dataField_.expired() ? nullptr : dataField_.lock().get();
}

void TgaDBGridInplaceEdit::dataChanged() {
    // Grid editors return at once, as the grid sets their text; alone, the modified flag is
    // cleared at the end because the text now matches the field.
    if (!standAlone()) return;
    TField* field = DataField();
    value_ = field != nullptr ? field->Value() : QVariant();
    QString shown = field != nullptr ? field->DisplayText() : QString();
    // LocateInList moves the list dataset's cursor to the key's record, so the list field then
    // gives that record's text; a key not found keeps the field's own text.
    if (useLookupList_ && LocateInList(value_) && ListField() != nullptr) {
        shown = ListField()->DisplayText();
    }
    setText(shown);
    setModified(false);
}

void TgaDBGridInplaceEdit::UpdateContents() {
    TgaInplaceEditList::UpdateContents();
    // The view says whether the column picks from a lookup dataset.
    if (!standAlone()) {
        if (IgaCustomDbGridView* view = dbView()) view->PrepareEditor(*this);
    }
    // This runs after PrepareEditor, so the lookup decision made there picks which list drops
    // down.
    if (useLookupList_) SetActiveList(DataList());
}

bool TgaDBGridInplaceEdit::LocateInList(const QVariant& value) {
    TDataSet* ds = listLink_ ? listLink_->DataSet() : nullptr;
    if (VarIsNull(value) || ds == nullptr || !ds->Active()) return false;
    try {
        // Controls are disabled so bound controls do not follow each record visited; the Finally
        // re-enables them also when Locate throws.
        ds->DisableControls();
        const Finally enable([ds] { ds->EnableControls(); });
        if (!ds->Locate(keyFieldNames_, value)) return false;
        // Rows follow record numbers because fillDataList adds one item per record in order:
        // record 3 selects row 2.
        if (dataList_) dataList_->setCurrentRow(ds->RecNo() - 1);
        return true;
    } catch (...) {  // NOLINT(bugprone-empty-catch): any failure of the search means no match
        return false;
    }
}

void TgaDBGridInplaceEdit::fillDataList() {
    // Rebuilt on every drop-down, so the list shows the dataset as it is now; each item carries
    // its key under Qt::UserRole, which CloseUp reads back as the value.
    TgaPopupListbox* list = DataList();
    list->clear();
    TDataSet* ds = listLink_ ? listLink_->DataSet() : nullptr;
    TField* key = keyField_.expired() ? nullptr : keyField_.lock().get();
    TField* shown = ListField();
    if (ds == nullptr || !ds->Active() || key == nullptr || shown == nullptr) return;
    // One item per record in the dataset's order, so an item's row is its record number - 1.
    ds->DisableControls();
    // The bookmark brings the cursor back to the record it was on before the walk; an empty or
    // invalid bookmark leaves it where the walk ended.
    const TBookmark mark = ds->GetBookmark();
    const Finally restore([ds, &mark] {
        if (!mark.isEmpty() && ds->BookmarkValid(mark)) ds->GotoBookmark(mark);
        ds->EnableControls();
    });
    for (ds->First(); !ds->Eof(); ds->Next()) {
        auto* item = new QListWidgetItem(shown->DisplayText(), list);
        item->setData(Qt::UserRole, key->Value());
    }
}

void TgaDBGridInplaceEdit::DropDown() {
    // Nothing happens while the list is open, the editor is read-only, the field cannot be
    // modified or no list is active.
    if (ListVisible() || isReadOnly() || !CanModify() || ActiveList() == nullptr) return;
    const bool lookup = ActiveList() == dataList_.get();
    QVariant current;
    if (!standAlone()) {
        IgaCustomDbGridView* view = dbView();
        if (view != nullptr && lookup) {
            // A lookup list gets the column's lookup source, key and result names through the
            // view.
            view->SetUpEditor(*this);
        } else if (view != nullptr) {
            // The column's list as it is now: code may replace it while the editor stays.
            PickList()->clear();
            PickList()->addItems(view->PickList());
            SetDropDownRows(view->DropDownRows());
        }
        if (view != nullptr) {
            // The current value is taken now so that, once the list shows, LocateInList can select
            // its item.
            if (const std::unique_ptr<IgaField> field = view->Field()) current = field->Value();
        }
    } else if (TField* field = DataField()) {
        current = field->Value();
    }
    if (lookup) fillDataList();
    TgaInplaceEditList::DropDown();
    if (lookup && ListVisible()) LocateInList(current);
}

void TgaDBGridInplaceEdit::CloseUp(bool accept) {
    if (!ListVisible() || ActiveList() == nullptr) return;
    QListWidget* list = ActiveList();
    const bool lookup = list == dataList_.get();
    const QListWidgetItem* item = list->currentItem();
    // An item counts only when it is selected: a current item that is not selected leaves the
    // value and the text untouched.
    const bool chosen = item != nullptr && item->isSelected();
    QVariant value;
    QString shown;
    if (chosen) {
        // A lookup item gives its stored key, a pick-list item its text.
        value = lookup ? item->data(Qt::UserRole) : QVariant(item->text());
        shown = item->text();
    }
    if (lookup && !standAlone()) {
        // The lookup list is dropped after the choice is read, so the next cell starts without it
        // until SetUpEditor sets it again.
        if (IgaCustomDbGridView* view = dbView()) view->ClearLookup(*this);
    }
    // The base close-up runs with false every time; acceptance is handled below through
    // applyValue.
    TgaInplaceEditList::CloseUp(false);
    if (!chosen) return;
    value_ = value;
    // textChanged is the editor's change notification: it fires only when the text changed.
    setText(shown);
    if (accept) applyValue(value, shown);
}

void TgaDBGridInplaceEdit::applyValue(const QVariant& value, const QString& text) {
    // Alone, the value waits in value_ and focusOutEvent writes it once this flag is set.
    if (standAlone()) {
        setModified(true);
        return;
    }
    // The grid's can-modify puts the dataset into edit state; a browsing dataset would refuse
    // the value.
    if (VarIsNull(value) || !CanModify() || !MayModify()) return;
    IgaCustomDbGridView* view = dbView();
    if (view == nullptr) return;
    // The field takes the value first; the grid's editor text then gets the chosen text, and the
    // cleared flag keeps it from being posted again as text.
    if (const std::unique_ptr<IgaField> field = view->Field()) field->SetValue(value);
    // The owner holds the chosen text: nothing is left to write back.
    const IgaGridViewPtr grid = GetView();
    grid->SetEditorText(grid->Column(), grid->Row(), text);
    setModified(false);
}

void TgaDBGridInplaceEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    // Only a double-click on the text of a pick-list editor, not on its button, is handled here.
    if (ActiveList() != nullptr && ActiveList() == PickList() &&
        !ButtonRect().contains(event->position().toPoint())) {
        // The text is selected only when the guarded load returns true and leaves items; otherwise
        // the base handler runs.
        const bool items = RunGuarded([this] { LoadPickListItems(); }) && PickList()->count() > 0;
        if (items) {
            selectAll();
            return;
        }
    }
    TgaInplaceEditList::mouseDoubleClickEvent(event);
}

// ---- Stand-alone mode

void TgaDBGridInplaceEdit::setFocused(bool focused) {
    // A call with the state already held does nothing.
    if (focused_ == focused) return;
    focused_ = focused;
    // Typed text is shown as typed; at rest the field's alignment applies.
    TField* field = DataField();
    setAlignment(!focused && field != nullptr && field->Alignment() == taRightJustify
                     ? Qt::AlignRight | Qt::AlignVCenter
                     : Qt::AlignLeft | Qt::AlignVCenter);
    // A non-empty text is reloaded from the field whenever focus changes; an empty one is left as
    // it is.
    if (!text().isEmpty()) dataChanged();
}

void TgaDBGridInplaceEdit::focusInEvent(QFocusEvent* event) {
    TgaInplaceEditList::focusInEvent(event);
    if (!standAlone()) return;
    // Read-only is worked out again on every focus entry, as the link or the field may have
    // changed since.
    RunGuarded([this] {
        setFocused(true);
        setReadOnly(!CanModify());
    });
}

void TgaDBGridInplaceEdit::focusOutEvent(QFocusEvent* event) {
    TgaInplaceEditList::focusOutEvent(event);
    if (!standAlone() || !dataLink_) return;
    RunGuarded([this] {
        try {
            TField* field = DataField();
            // The text is written only if the link gets the dataset into edit state: a lookup
            // editor writes the chosen key, any other the text as a string.
            if (isModified() && field != nullptr && dataLink_->Edit()) {
                if (useLookupList_)
                    field->SetValue(value_);
                else
                    field->SetAsString(text());
            }
            setModified(false);
        } catch (...) {
            selectAll();
            setFocus();
            throw;
        }
        setFocused(false);
    });
}

void TgaDBGridInplaceEdit::keyPressEvent(QKeyEvent* event) {
    // Grid editors and an open list keep the base handling.
    if (!standAlone() || ListVisible()) {
        TgaInplaceEditList::keyPressEvent(event);
        return;
    }
    bool handled = false;
    RunGuarded([&] {
        const QChar ch = TypedChar(event);
        const int key = event->key();
        const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
        // Escape (0x1B) restores the field's value, selects it and swallows the key.
        if (ch == QChar(0x1B)) {
            dataChanged();
            selectAll();
            handled = true;
            return;
        }
        if (!ch.isNull() && ch >= u' ') {
            // A lookup editor checks the typed character against the list field, whose text it
            // shows; refused characters beep and are swallowed.
            TField* field = ListField() != nullptr ? ListField() : DataField();
            if (field != nullptr &&
                (!field->IsValidChar(ch) ||
                 !NumericKeyAccepted(field->DataType(), text(), cursorPosition(), ch))) {
                QApplication::beep();
                handled = true;
                return;
            }
        }
        // Keys that change the text (printable characters, backspace, Ctrl+V, Ctrl+X) put the link
        // into edit state before the base handler applies them.
        const bool changes = (!ch.isNull() && ch >= u' ') || ch == u'\b' ||
                             (ctrl && (key == Qt::Key_V || key == Qt::Key_X));
        if (changes && dataLink_) dataLink_->Edit();
    });
    if (handled) {
        event->accept();
        return;
    }
    TgaInplaceEditList::keyPressEvent(event);
}

}  // namespace yb
