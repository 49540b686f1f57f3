#pragma once

// Small containers of the grid library: the text match of incremental search (MatchesText),
// a sparse multi-level list of values addressed by index paths (TgdMultiList) and the class
// library's string lists, one of which reports every change (TgdEventStringList). The data
// controller (utlDbHelper) uses the match and the event list for its search and its
// calculated-field definitions.

#include "platform/win/Classes.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace yb {

// Whether Text equals Find, or, with Partial and a non-empty Find, starts with it; both
// upper-cased first.
bool MatchesText(const QString& text, const QString& find, bool partial);

// ---- a sparse multi-level list of pointer-sized values addressed by index paths

using TgdMultiValue = std::intptr_t;
using TgdIndexPath = std::vector<int>;

struct TgdMultiListNode;
using TgdNodeList = std::vector<std::unique_ptr<TgdMultiListNode>>;

struct TgdMultiListNode {
    enum : std::uint8_t { nkObject = 1, nkMemory = 2, nkBranch = 4 };
    // kind 1: a TObject*, kind 2: a std::malloc block, kind 4: the address of Branch;
    // any other kind: a plain value that is never freed.
    TgdMultiValue Value = 0;
    std::uint8_t Kind = 0;
    std::unique_ptr<TgdNodeList> Branch;
};

class TgdMultiList {
public:
    using TItemFreeEvent = std::function<void(TgdMultiList& sender, TgdMultiValue value)>;

    TgdMultiList();
    ~TgdMultiList();
    TgdMultiList(const TgdMultiList&) = delete;
    TgdMultiList& operator=(const TgdMultiList&) = delete;

    void Clear();
    // The list that holds the last element of the path; creates the branches on the way.
    TgdNodeList& GetBranch(const TgdIndexPath& path);
    // The value at the path, 0 for an empty slot (a branch gives the address of its list).
    TgdMultiValue GetValue(const TgdIndexPath& path);
    // Stores a memory block; returns the value it replaces (not freed) or 0.
    TgdMultiValue SetValue(TgdMultiValue value, const TgdIndexPath& path);
    TgdMultiValue SetItem(TgdMultiValue value, const TgdIndexPath& path, std::uint8_t kind);

    const TgdNodeList& Root() const { return *root_; }
    TItemFreeEvent OnItemFree;
    bool OwnsItems = true;

private:
    void freeTree(std::unique_ptr<TgdNodeList> root);
    void release(const TgdMultiListNode& node);

    std::unique_ptr<TgdNodeList> root_;
};

// ---- string lists

// The class library's string list: strings, each with an object that it doesn't own.
class TgdD7StringList {
public:
    TgdD7StringList() = default;
    TgdD7StringList(const TgdD7StringList&) = delete;
    TgdD7StringList& operator=(const TgdD7StringList&) = delete;
    virtual ~TgdD7StringList() = default;

    virtual int Add(const QString& s);
    virtual int AddObject(const QString& s, TObject* object);
    virtual void Clear();
    virtual void Delete(int index);
    virtual void Insert(int index, const QString& s);

    int Count() const { return static_cast<int>(items_.size()); }
    const QString& Strings(int index) const;
    TObject* Objects(int index) const;
    void SetObjects(int index, TObject* object);
    int IndexOf(const QString& s) const;

private:
    struct Item {
        QString String;
        TObject* Object = nullptr;
    };
    const Item& at(int index) const;

    std::vector<Item> items_;
};

struct TgdStringListEventObj {
    enum : int { ckDelete = 0, ckInsert = 1, ckClear = 2, ckAdd = 3 };
    int Kind = ckAdd;
    int Index = -1;
    QString Text;
};

// A string list that reports every change through OnChange: Add, AddObject and Insert after
// the change, Delete and Clear before it.
class TgdEventStringList : public TgdD7StringList {
public:
    using TChangeEvent =
        std::function<void(TgdEventStringList& sender, const TgdStringListEventObj& change)>;

    int Add(const QString& s) override;
    int AddObject(const QString& s, TObject* object) override;
    void Clear() override;
    void Delete(int index) override;
    void Insert(int index, const QString& s) override;

    TChangeEvent OnChange;

private:
    void notify(int kind, int index, const QString& text);

    bool insideAddObject_ = false;
};

}  // namespace yb
