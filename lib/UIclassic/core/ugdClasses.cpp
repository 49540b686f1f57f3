/*
 * Holds the grid library's small containers: an upper-cased text match, a sparse tree of
 * pointer-sized values addressed by index paths, and string lists. TgdMultiList creates branch
 * nodes on the way down an index path and frees the whole tree iteratively, handing each leaf to
 * OnItemFree or freeing it by its kind. TgdEventStringList routes every change through the base
 * list and reports it through OnChange.
 */
#include "lib/UIclassic/core/ugdClasses.h"

#include <cstdlib>
#include <utility>

namespace yb {

// Upper-cases both sides, so "Beijing" with "bei" matches when partial is set. An empty find only
// matches an empty text, even with partial set.
bool MatchesText(const QString& text, const QString& find, bool partial) {
    const QString t = AnsiUpperCase(text);
    const QString f = AnsiUpperCase(find);
    if (f.isEmpty() || !partial) return t == f;
    return t.startsWith(f);
}

// ---- TgdMultiList

namespace {

// Every path element is checked before any branch is created, so a path with a negative element
// leaves the tree unchanged.
void checkPathElement(int index) {
    if (index < 0) ListIndexError(index);
}

// Grows with null slots, so indexes beyond the end read as empty.
void extendTo(TgdNodeList& list, int index) {
    if (static_cast<std::size_t>(index) >= list.size()) {
        list.resize(static_cast<std::size_t>(index) + 1);
    }
}

}  // namespace

TgdMultiList::TgdMultiList() : root_(std::make_unique<TgdNodeList>()) {}

TgdMultiList::~TgdMultiList() {
    // Leaf values are handed to release as the tree is taken apart.
    freeTree(std::move(root_));
}

void TgdMultiList::Clear() {
    // A fresh empty root is in place before the old tree is freed, so an OnItemFree handler sees
    // an empty list rather than a half-freed one.
    freeTree(std::exchange(root_, std::make_unique<TgdNodeList>()));
}

// Walks every element but the last. For the path {2,0,5}, it makes or enters the branch at root
// slot 2, then the branch at slot 0 inside it, and returns that list; slot 5 is left to the
// caller. A value node on the way raises EInvalidOperation.
TgdNodeList& TgdMultiList::GetBranch(const TgdIndexPath& path) {
    for (const int index : path)
        checkPathElement(index);
    TgdNodeList* list = root_.get();
    for (std::size_t level = 0; level + 1 < path.size(); ++level) {
        extendTo(*list, path[level]);
        auto& slot = (*list)[static_cast<std::size_t>(path[level])];
        if (!slot) {
            slot = std::make_unique<TgdMultiListNode>();
            slot->Kind = TgdMultiListNode::nkBranch;
            slot->Branch = std::make_unique<TgdNodeList>();
            // A branch's value is the address of its own list, which GetValue returns for a branch
            // slot.
            slot->Value = reinterpret_cast<TgdMultiValue>(slot->Branch.get());
        } else if (slot->Kind != TgdMultiListNode::nkBranch) {
            throw EInvalidOperation(QStringLiteral("试图在一个无效的位置取得一个值"));
        }
        list = slot->Branch.get();
    }
    return *list;
}

TgdMultiValue TgdMultiList::GetValue(const TgdIndexPath& path) {
    if (path.empty()) throw Exception(QStringLiteral("数组位置为空！"));
    TgdNodeList& list = GetBranch(path);
    // A read also extends the lists and creates the branches on the path, so reading far out grows
    // the tree.
    extendTo(list, path.back());
    const auto& slot = list[static_cast<std::size_t>(path.back())];
    return slot ? slot->Value : 0;
}

TgdMultiValue TgdMultiList::SetValue(TgdMultiValue value, const TgdIndexPath& path) {
    return SetItem(value, path, TgdMultiListNode::nkMemory);
}

TgdMultiValue TgdMultiList::SetItem(TgdMultiValue value, const TgdIndexPath& path,
                                    std::uint8_t kind) {
    if (path.empty()) throw Exception(QStringLiteral("数组位置为空！"));
    TgdNodeList& list = GetBranch(path);
    extendTo(list, path.back());
    auto& slot = list[static_cast<std::size_t>(path.back())];
    if (slot && slot->Kind == TgdMultiListNode::nkBranch) {
        throw EInvalidOperation(QStringLiteral("试图在一个链表位置存取数据"));
    }
    // An existing node keeps its old kind. The old value goes back to the caller unreleased, so
    // the caller now owns it.
    if (slot) return std::exchange(slot->Value, value);
    slot = std::make_unique<TgdMultiListNode>();
    slot->Kind = kind;
    slot->Value = value;
    return 0;
}

void TgdMultiList::release(const TgdMultiListNode& node) {
    // A handler takes precedence over OwnsItems. Without either, nothing is freed, and only kinds
    // 1 and 2 are ever freed here.
    if (OnItemFree) {
        OnItemFree(*this, node.Value);
    } else if (OwnsItems) {
        if (node.Kind == TgdMultiListNode::nkObject) {
            // NOLINTNEXTLINE(performance-no-int-to-ptr,cppcoreguidelines-owning-memory)
            delete reinterpret_cast<TObject*>(node.Value);
        } else if (node.Kind == TgdMultiListNode::nkMemory) {
            // NOLINTNEXTLINE(performance-no-int-to-ptr,cppcoreguidelines-no-malloc)
            std::free(reinterpret_cast<void*>(node.Value));
        }
    }
}

void TgdMultiList::freeTree(std::unique_ptr<TgdNodeList> root) {
    // Depth first without recursion, so that a deep tree can't exhaust the stack.
    struct Frame {
        std::unique_ptr<TgdNodeList> List;
        std::size_t Next = 0;
    };
    std::vector<Frame> stack;
    stack.push_back({std::move(root), 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (!top.List || top.Next >= top.List->size()) {
            stack.pop_back();
            continue;
        }
        // Moving the node out leaves a null in the list, so each node is handled once even if this
        // frame is re-entered.
        std::unique_ptr<TgdMultiListNode> node = std::move((*top.List)[top.Next++]);
        if (!node) continue;
        if (node->Kind == TgdMultiListNode::nkBranch) {
            std::unique_ptr<TgdNodeList> branch = std::move(node->Branch);
            // The node is gone before its branch is walked, so the stack holds only lists and
            // never a half-dismantled node.
            node.reset();
            stack.push_back({std::move(branch), 0});  // `top` is not used after this
        } else {
            release(*node);
        }
    }
}

// ---- TgdD7StringList

const TgdD7StringList::Item& TgdD7StringList::at(int index) const {
    // Used by the other members just for this range check on 0..Count()-1.
    if (index < 0 || index >= Count()) ListIndexError(index);
    return items_[static_cast<std::size_t>(index)];
}

int TgdD7StringList::Add(const QString& s) {
    // Not through the virtual Insert: an addition is one change, not two.
    items_.push_back(Item{s, nullptr});
    return Count() - 1;
}

int TgdD7StringList::AddObject(const QString& s, TObject* object) {
    const int index = Add(s);
    SetObjects(index, object);
    return index;
}

void TgdD7StringList::Clear() {
    items_.clear();
}

void TgdD7StringList::Delete(int index) {
    // Called only for its range check before the erase.
    at(index);
    items_.erase(items_.begin() + index);
}

void TgdD7StringList::Insert(int index, const QString& s) {
    // Count() itself is allowed, which appends.
    if (index < 0 || index > Count()) ListIndexError(index);
    items_.insert(items_.begin() + index, Item{s, nullptr});
}

const QString& TgdD7StringList::Strings(int index) const {
    return at(index).String;
}

TObject* TgdD7StringList::Objects(int index) const {
    return at(index).Object;
}

void TgdD7StringList::SetObjects(int index, TObject* object) {
    // Range check before writing the object.
    at(index);
    items_[static_cast<std::size_t>(index)].Object = object;
}

int TgdD7StringList::IndexOf(const QString& s) const {
    for (int i = 0; i < Count(); ++i) {
        // First match wins, ignoring case; -1 when none.
        if (items_[static_cast<std::size_t>(i)].String.compare(s, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

// ---- TgdEventStringList

void TgdEventStringList::notify(int kind, int index, const QString& text) {
    // Without a handler, changes still happen but nothing is built.
    if (!OnChange) return;
    const TgdStringListEventObj change{kind, index, text};
    OnChange(*this, change);
}

int TgdEventStringList::Add(const QString& s) {
    const int index = TgdD7StringList::Add(s);
    // The base AddObject calls the virtual Add, which lands here. The flag keeps that inner call
    // silent so that AddObject reports one ckAdd after the object is attached.
    if (!insideAddObject_) notify(TgdStringListEventObj::ckAdd, index, s);
    return index;
}

int TgdEventStringList::AddObject(const QString& s, TObject* object) {
    insideAddObject_ = true;
    int index = -1;
    // The flag is reset on the exception path too, or every later Add would stay silent.
    try {
        index = TgdD7StringList::AddObject(s, object);
    } catch (...) {
        insideAddObject_ = false;
        throw;
    }
    insideAddObject_ = false;
    notify(TgdStringListEventObj::ckAdd, index, s);
    return index;
}

void TgdEventStringList::Clear() {
    // Reported before the list empties, with index -1 and no text, so a handler can still read the
    // old items.
    notify(TgdStringListEventObj::ckClear, -1, {});
    TgdD7StringList::Clear();
}

void TgdEventStringList::Delete(int index) {
    // Reported before the base range check, so a handler may see an index that then fails.
    notify(TgdStringListEventObj::ckDelete, index, {});
    TgdD7StringList::Delete(index);
}

void TgdEventStringList::Insert(int index, const QString& s) {
    // Reported after the insert, with the new string's index.
    TgdD7StringList::Insert(index, s);
    notify(TgdStringListEventObj::ckInsert, index, s);
}

}  // namespace yb
