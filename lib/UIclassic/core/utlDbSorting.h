#pragma once

// The sort request of the data controller: the fields to sort by, each ascending or
// descending, first entry first. The controller keeps the requested and the applied list
// (utlDbDataController.h); the sort itself is in utlDbSorting.cpp.

#include <cstdint>
#include <functional>
#include <vector>

namespace yb {

class TtlDbField;

struct TtlSortingField {
    TtlDbField* Field = nullptr;
    std::uint8_t Order = 0;  // 1 ascending, 2 descending
};

// Sort fields by priority, first entry first. Order 0 is never stored.
class TtlSortingFieldList {
public:
    TtlSortingFieldList() = default;
    TtlSortingFieldList(const TtlSortingFieldList&) = delete;
    TtlSortingFieldList& operator=(const TtlSortingFieldList&) = delete;
    virtual ~TtlSortingFieldList() = default;

    // Listed and 0: removed; listed: takes the order; not listed: appended (unless 0).
    virtual void SetOrder(TtlDbField* field, int order);
    void Add(TtlDbField* field, int order);
    void Delete(int index);
    void Clear();
    int IndexOf(const TtlDbField* field) const;
    int Count() const { return static_cast<int>(items_.size()); }
    TtlSortingField Items(int index) const;
    void SetOrderAt(int index, int order);
    int OrderOf(const TtlDbField* field) const;
    // Appends the other list's entries whose fields are not listed yet.
    void AddMissing(const TtlSortingFieldList& other);

    std::function<void()> OnChanged;

private:
    void changed() const {
        if (OnChanged) OnChanged();
    }
    std::vector<TtlSortingField> items_;
};

}  // namespace yb
