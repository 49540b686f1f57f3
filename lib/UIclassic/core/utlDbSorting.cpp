// The sort of the data controller: the sort request's list, and the controller's record
// compares and the sort of its rows (a merge sort over the row list).

#include "lib/UIclassic/core/utlDbSorting.h"

#include "lib/UIclassic/core/utlDbDataController.h"
#include "lib/UIclassic/core/utlVariant.h"
#include "platform/win/AnsiCompare.h"
#include "platform/win/Finally.h"
#include "platform/win/GbkCodec.h"
#include "platform/win/SysUtils.h"

#include <algorithm>
#include <array>

namespace yb {

namespace {

// A merge sort: it reads and writes only inside the list whatever the comparisons answer,
// so that an inconsistent compare handler still gives some order of every record.
template <typename T, typename Less>
void mergeSort(std::vector<T>& items, Less less) {
    // The sort stays stable, and with a consistent less it is a plain merge sort taking O(n log n)
    // comparisons.
    const std::size_t n = items.size();
    // Short runs by insertion first, then merges of doubling width.
    constexpr std::size_t kRun = 8;
    // Each run of kRun items is sorted in place by insertion; with n = 20 the runs are [0,8),
    // [8,16) and [16,20), and a list of 8 or fewer items needs no merge pass.
    for (std::size_t lo = 0; lo < n; lo += kRun) {
        const std::size_t hi = std::min(lo + kRun, n);
        for (std::size_t i = lo + 1; i < hi; ++i) {
            T item = items[i];
            std::size_t j = i;
            // The strict less moves an item only past greater neighbours, so equal items keep
            // their input order.
            for (; j > lo && less(item, items[j - 1]); --j)
                items[j] = items[j - 1];
            items[j] = item;
        }
    }
    std::vector<T> buffer(n);
    // Widths go 8, 16, 32 and so on until one run covers the list; each pass writes every slot of
    // buffer, a trailing run without a partner being copied through unchanged.
    for (std::size_t width = kRun; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, n);
            const std::size_t hi = std::min(lo + 2 * width, n);
            std::size_t i = lo;
            std::size_t j = mid;
            std::size_t k = lo;
            while (i < mid && j < hi)
                buffer[k++] = less(items[j], items[i]) ? items[j++] : items[i++];
            while (i < mid)
                buffer[k++] = items[i++];
            while (j < hi)
                buffer[k++] = items[j++];
        }
        // After the swap the merged pass is the list and the old list serves as scratch for the
        // next pass, whose writes again cover all n slots.
        items.swap(buffer);
    }
}

}  // namespace

// ---- TtlSortingFieldList

void TtlSortingFieldList::SetOrder(TtlDbField* field, int order) {
    const int index = IndexOf(field);
    if (index >= 0) {
        if (order != 0) {
            SetOrderAt(index, order);
        } else {
            Delete(index);
        }
    } else if (order != 0) {
        Add(field, order);
    }
}

void TtlSortingFieldList::Add(TtlDbField* field, int order) {
    // The order is narrowed to a byte and no duplicate check is made; SetOrder and AddMissing look
    // the field up with IndexOf first.
    items_.push_back({field, static_cast<std::uint8_t>(order)});
    changed();
}

void TtlSortingFieldList::Delete(int index) {
    // An index outside 0..Count()-1 goes to ListIndexError before anything is erased.
    if (index < 0 || index >= Count()) ListIndexError(index);
    items_.erase(items_.begin() + index);
    changed();
}

void TtlSortingFieldList::Clear() {
    // Entries are removed one at a time, so OnChanged fires once per entry and not at all for an
    // empty list.
    while (!items_.empty())
        Delete(0);
}

int TtlSortingFieldList::IndexOf(const TtlDbField* field) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].Field == field) return static_cast<int>(i);
    }
    return -1;
}

TtlSortingField TtlSortingFieldList::Items(int index) const {
    if (index < 0 || index >= Count()) ListIndexError(index);
    return items_[static_cast<std::size_t>(index)];
}

void TtlSortingFieldList::SetOrderAt(int index, int order) {
    if (index < 0 || index >= Count()) ListIndexError(index);
    auto& entry = items_[static_cast<std::size_t>(index)];
    // Setting the same order again notifies no one.
    if (entry.Order == order) return;
    entry.Order = static_cast<std::uint8_t>(order);
    changed();
}

int TtlSortingFieldList::OrderOf(const TtlDbField* field) const {
    const int index = IndexOf(field);
    // An unlisted field reads as order 0, the value SetOrder treats as removal, so ChangeSorting's
    // early exit also covers removing a field that is not sorted.
    return index >= 0 ? items_[static_cast<std::size_t>(index)].Order : 0;
}

void TtlSortingFieldList::AddMissing(const TtlSortingFieldList& other) {
    for (const TtlSortingField& entry : other.items_) {
        if (IndexOf(entry.Field) < 0) Add(entry.Field, entry.Order);
    }
}

// ---- the controller's sort

void TtlCustomDbDataController::ChangeSorting(TtlDbField* field, int order) {
    // A null field or an unchanged order returns before any update pass starts.
    if (field == nullptr || info_->sorting_.OrderOf(field) == order) return;
    BeginUpdate();
    // EndUpdate runs even when EndEdit or the list change throws, so BeginUpdate and EndUpdate
    // stay paired.
    const Finally close([this] { EndUpdate(); });
    EndEdit();
    sortingChanged_ = true;
    // Only the requested list changes here; sortRows copies it into the applied list.
    info_->sorting_.SetOrder(field, order);
}

void TtlCustomDbDataController::ClearSorting() {
    if (info_->sorting_.Count() > 0) {
        BeginUpdate();
        const Finally close([this] { EndUpdate(); });
        EndEdit();
        sortingChanged_ = true;
        info_->sorting_.Clear();
    }
    // The rows are refreshed even when there was no sort to clear.
    RefreshRows();
}

bool TtlCustomDbDataController::SortByDisplayText(TtlDbField& field) {
    if (field.Internal()) return false;
    return ViewSortsByDisplayText(field.ItemIndex(), (options_ & dcoDisplayTextSort) != 0);
}

bool TtlCustomDbDataController::SortByCollation(TtlDbField& field) {
    return (options_ & (dcoLocaleSort | dcoCaseInsensitiveSort)) != 0 &&
           field.ValueDef() != nullptr && field.ValueDef()->ValueType().IsString();
}

bool TtlCustomDbDataController::SortThroughValues(TtlDbField& field) {
    // A nonzero SortMode is the choice sortRows cached for the running sort (above 0 through
    // values, -1 in the store); at 0, outside a sort, the options decide afresh.
    if (field.SortMode() != 0) return field.SortMode() > 0;
    return SortByCollation(field) || SortByDisplayText(field);
}

int TtlCustomDbDataController::CompareRecordsByField(int recordIndex1, int recordIndex2,
                                                     TtlDbField& field) {
    // Values are read when a compare handler exists for a non-internal field, or when the running
    // sort chose values for this field; otherwise the store compares the record cells.
    if ((OnCompareValues && !field.Internal()) || field.SortMode() > 0) {
        const QVariant v1 = SortValue(recordIndex1, field);
        const QVariant v2 = SortValue(recordIndex2, field);
        if (OnCompareValues) {
            int result = 0;
            // The handler's result is returned as it is, with no string or variant compare after
            // it.
            OnCompareValues(*this, recordIndex1, recordIndex2, field.ItemIndex(), v1, v2, result);
            return result;
        }
        if (VarIsStr(v1) && VarIsStr(v2)) {
            const QString a = VarToStr(v1);
            const QString b = VarToStr(v2);
            if ((options_ & dcoLocaleSort) != 0) {
                return (options_ & dcoCaseInsensitiveSort) != 0 ? AnsiCompareText(a, b)
                                                                : AnsiCompareStr(a, b);
            }
            // Without locale sorting, case is folded by AnsiUpperCase and the GBK sort keys of the
            // folded texts are compared byte by byte.
            if ((options_ & dcoCaseInsensitiveSort) != 0) {
                const QByteArray ka = GbkSortKey(AnsiUpperCase(a));
                const QByteArray kb = GbkSortKey(AnsiUpperCase(b));
                return ka < kb ? -1 : (kb < ka ? 1 : 0);
            }
        }
        return CompareVariants(v1, v2);
    }
    TtlValueDef* def = field.ValueDef();
    // A field without a value definition compares equal, so the next sort entry decides.
    return def != nullptr ? storage_->CompareRecords(recordIndex1, recordIndex2, *def) : 0;
}

int TtlCustomDbDataController::CompareBySortEntry(int recordIndex1, int recordIndex2,
                                                  const TtlSortingField& entry) {
    const int result = CompareRecordsByField(recordIndex1, recordIndex2, *entry.Field);
    // Order 2 flips the sign, so a descending entry reverses only its own comparison.
    return entry.Order == 2 ? -result : result;
}

int TtlCustomDbDataController::compareRows(int a, int b) {
    if (a == b) return 0;
    const TtlDbDataProvider& p = *provider_;
    const int n = p.PinnedRecord();
    // With a pinned record n and a before record, n sorts just before that record: against it n is
    // less, against any other row n compares as that record would, so the two end up side by side.
    if (n != tlNoRecord) {
        const int before = p.BeforeRecord();
        if (before != tlNoRecord) {
            if (a == n) {
                if (b == before) return -1;
                a = before;
            } else if (b == n) {
                if (a == before) return 1;
                b = before;
            }
        } else if (p.AfterRecord() != tlNoRecord) {
            if (a == n) return 1;
            if (b == n) return -1;
        }
    }
    const TtlSortingFieldList& applied = info_->appliedSorting_;
    for (int i = 0; i < applied.Count(); ++i) {
        if (const int result = CompareBySortEntry(a, b, applied.Items(i)); result != 0) {
            return result;
        }
    }
    // When every applied entry ties, CompareByIndex gives the final answer.
    return CompareByIndex(a, b);
}

void TtlCustomDbDataController::sortRows() {
    TtlSortingFieldList& applied = info_->appliedSorting_;
    // The applied list is rebuilt from the requested one on every sort, also when there are no
    // rows.
    applied.Clear();
    applied.AddMissing(info_->sorting_);
    auto& rows = info_->rows_;
    if (rows.empty()) return;
    std::vector<TtlDbField*> sorted;
    sorted.reserve(static_cast<std::size_t>(applied.Count()));
    for (int i = 0; i < applied.Count(); ++i)
        sorted.push_back(applied.Items(i).Field);
    // The modes set below live only for this sort; the guard puts each sorted field back to 0 on
    // any exit, exceptions included.
    const Finally reset([&sorted] {
        for (TtlDbField* field : sorted)
            field->SetSortMode(0);
    });
    for (TtlDbField* field : sorted) {
        int mode = -1;
        // Mode -1 compares in the store, 1 through values, 2 through values by display text.
        if (SortThroughValues(*field)) mode = SortByDisplayText(*field) ? 2 : 1;
        field->SetSortMode(mode);
    }
    // A handler, a pinned record or any value-sorted field needs compareRows for each comparison;
    // only when every field compares in the store does the faster path below run.
    if (OnCompareValues || provider_->PinnedRecord() != tlNoRecord ||
        std::any_of(sorted.begin(), sorted.end(), [](auto* f) { return f->SortMode() != -1; })) {
        mergeSort(rows, [this](int a, int b) { return compareRows(a, b) < 0; });
        return;
    }
    // Every field compares in the store: the record blocks are looked up once per row, and
    // the first keys' order prefixes are taken once, so that most comparisons read no cell.
    constexpr std::size_t kPrefixed = 2;
    struct Key {
        const TtlValueDef* Def;
        bool Descending;
        int PrefixKind;
    };
    std::vector<Key> keys;
    for (int i = 0; i < applied.Count(); ++i) {
        const TtlSortingField entry = applied.Items(i);
        if (const TtlValueDef* def = entry.Field->ValueDef()) {
            // Only the first two keys with a value definition get a prefix kind; any later key,
            // and any type whose kind is 0, always compares its cells.
            const int kind = keys.size() < kPrefixed ? def->ValueType().SortPrefixKind() : 0;
            keys.push_back({def, entry.Order == 2, kind});
        }
    }
    struct Row {
        int Record;
        const char* Buffer;
        // Per prefixed key: 0 no value (first), 1 a value with its prefix.
        std::array<quint64, kPrefixed> Prefix;
        std::array<std::uint8_t, kPrefixed> Has;
    };
    std::vector<Row> items(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        Row& row = items[k];
        row.Record = rows[k];
        row.Buffer = storage_->GetRecordBuffer(rows[k]);
        for (std::size_t i = 0; i < std::min(kPrefixed, keys.size()); ++i) {
            const Key& key = keys[i];
            // A row without a value gets Has 0 and prefix 0, so rows with no value sort before
            // rows with one, and after them on a descending key.
            const bool has = key.PrefixKind != 0 && key.Def->HasRecordValue(row.Buffer);
            row.Has[i] = has ? 1 : 0;
            row.Prefix[i] =
                has ? key.Def->ValueType().SortPrefix(key.Def->RecordCell(row.Buffer)) : 0;
        }
    }
    mergeSort(items, [&keys](const Row& a, const Row& b) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const Key& key = keys[i];
            int result = 0;
            if (key.PrefixKind != 0) {
                if (a.Has[i] != b.Has[i]) {
                    result = a.Has[i] < b.Has[i] ? -1 : 1;
                } else if (a.Has[i] != 0 && a.Prefix[i] != b.Prefix[i]) {
                    result = a.Prefix[i] < b.Prefix[i] ? -1 : 1;
                } else if (a.Has[i] == 0 || key.PrefixKind == 2 || (a.Prefix[i] & 0xFFU) != 0xFFU) {
                    continue;  // both Null, or equal values
                }
            }
            if (result == 0) result = key.Def->CompareRecords(a.Buffer, b.Buffer);
            // A descending key inverts the cell order before the less answer is taken, and a
            // result of 0 moves on to the next key.
            if (result != 0) return key.Descending ? result > 0 : result < 0;
        }
        // Full ties fall back to the record number, lower first.
        return a.Record < b.Record;
    });
    // The records are written back into the row list in their sorted order.
    for (std::size_t k = 0; k < rows.size(); ++k)
        rows[k] = items[k].Record;
}

}  // namespace yb
