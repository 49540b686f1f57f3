/*
 * Builds the text columns of a TStringDataset from name lists, fills it from another dataset, and
 * renders its rows as an insert script. CreateFields and CreateFieldsFromList both end in
 * CreateFieldsSized, which sets the default size of 2000. LoadFromDataSet rebuilds the fields from
 * the source's names and copies each record through CopyFields, which matches fields by name and
 * moves them as text.
 */
#include "client/service/ybStringDataset.h"

#include "platform/win/CommaText.h"
#include "platform/win/SysUtils.h"

using namespace Qt::StringLiterals;

namespace yb {

namespace {

constexpr int kDefaultSize = 2000;

}  // namespace

TArrayOfString SplitCommaText(const QString& text) {
    return SetCommaText(text);
}

void TStringDataset::CreateFieldsSized(const TArrayOfString& names, const std::vector<int>& sizes) {
    // Sizes must be absent or one per name; for example, 3 names with 2 sizes throws "3 field
    // names but 2 sizes" before the dataset is touched.
    if (!sizes.empty() && sizes.size() != static_cast<std::size_t>(names.size())) {
        throw EDatabaseError(u"%1 field names but %2 sizes"_s.arg(names.size()).arg(sizes.size()));
    }
    // Fields are added while the dataset is closed, and CreateDataSet then opens it with no
    // records.
    Close();
    for (qsizetype i = 0; i < names.size(); ++i) {
        const int size = sizes.empty() ? kDefaultSize : sizes[static_cast<std::size_t>(i)];
        AddField({names[i], ftString, size});
    }
    CreateDataSet();
}

void TStringDataset::CreateFields(const TArrayOfString& names) {
    CreateFieldsSized(names, {});
}

void TStringDataset::CreateFieldsFromList(const QString& names) {
    CreateFields(SplitCommaText(names));
}

void TStringDataset::LoadFromDataSet(TDataSet& source) {
    // The source's names are joined into a comma list and split again, so they go through the same
    // comma-text rules as CreateFieldsFromList.
    CreateFieldsFromList(GetCommaText(source.FieldNames()));
    const TArrayOfString names = FieldNames();
    while (!source.Eof()) {
        Append();
        // The copy happens between Append and Post, while the new record is in insert state, as
        // CopyFields requires.
        CopyFields(source, *this, names);
        Post();
        source.Next();
    }
}

QString TStringDataset::GetInsertScript() {
    const QString head =
        u"insert into "_s + Name() + u" ("_s + GetCommaText(FieldNames()) + u")values("_s;
    QString script;
    // Starts from the first record, so the script covers every row whatever the current position
    // was.
    First();
    while (!Eof()) {
        QString statement = head;
        for (int i = 0; i < FieldCount(); ++i) {
            if (i > 0) statement += u',';
            // Every field is written as a quoted text, so numbers are quoted too; the values are
            // separated by commas with no spaces.
            statement += QuotedStr(Field(i).Text());
        }
        statement += u") \r\nGO\r\n"_s;
        script += statement;
        Next();
    }
    return script;
}

void CopyFields(const TDataSet& source, TDataSet& destination, const TArrayOfString& names) {
    for (const QString& name : names) {
        const TField* from = source.FindField(name);
        TField* to = destination.FindField(name);
        // A name missing from either dataset is skipped silently rather than raising an error.
        if (from != nullptr && to != nullptr) to->SetText(from->Text());
    }
}

void CopyFieldsByList(const TDataSet& source, TDataSet& destination, const QString& names) {
    CopyFields(source, destination, SplitCommaText(names));
}

}  // namespace yb
