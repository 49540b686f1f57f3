/*
 * Exercises the classic grid helpers with GoogleTest: text matching, the multi-level list
 * TgdMultiList and two string lists. TgdMultiList is addressed by index paths in which every
 * element but the last names a branch. Its tests check how paths grow the tree, which accesses
 * raise, and how values are released on Clear, on destruction, through OnItemFree, or not at all
 * when OwnsItems is false. Counted adds to a caller's counter when destroyed, so those tests can
 * count deletions. The string-list tests check the kind, index, text and count seen by each change
 * notice, and the bounds checks on indexes.
 */
#include "lib/UIclassic/core/ugdClasses.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

// The third argument chooses a partial match; with false the whole text must match. Case is
// ignored either way, as "Abcd" against "aB" shows.
TEST(MatchesText, WholeOrPartialIgnoringCase) {
    EXPECT_TRUE(MatchesText(u"Abcd"_s, u"aB"_s, true));
    EXPECT_FALSE(MatchesText(u"Abcd"_s, u"aB"_s, false));
    EXPECT_TRUE(MatchesText(u"Abcd"_s, u"aBCD"_s, false));
    EXPECT_TRUE(MatchesText(QString(), QString(), true));
    EXPECT_FALSE(MatchesText(u"x"_s, QString(), true))
        << "an empty find matches only an empty text";
    // A partial find of ASCII letters still matches a text that holds a character outside ASCII.
    EXPECT_TRUE(MatchesText(u"straße"_s, u"STRA"_s, true));
    EXPECT_TRUE(MatchesText(u"ÄPFEL"_s, u"äpfel"_s, false)) << "beyond ASCII";
}

TEST(TgdMultiList, PathsCreateBranchesAndEmptySlots) {
    TgdMultiList list;
    // With ownership on, values stored by SetValue are released (see the freeing test), and these
    // plain numbers must not be.
    list.OwnsItems = false;
    // Setting at path {2, 5} grows the root to three slots, leaves slots 0 and 1 empty and makes
    // slot 2 a branch. The call answers the slot's previous value, which is 0 for a new slot.
    EXPECT_EQ(list.SetValue(7, {2, 5}), 0);
    ASSERT_EQ(list.Root().size(), 3u);
    EXPECT_FALSE(list.Root()[0]);
    EXPECT_FALSE(list.Root()[1]);
    EXPECT_EQ(list.Root()[2]->Kind, TgdMultiListNode::nkBranch);
    EXPECT_EQ(list.GetValue({2, 5}), 7);
    // Reading a slot past those written answers 0 rather than raising; the branch then holds 7
    // slots.
    EXPECT_EQ(list.GetValue({2, 6}), 0);
    EXPECT_EQ(list.Root()[2]->Branch->size(), 7u);
    // A path that ends at a branch reads the branch's address as the value.
    EXPECT_EQ(list.GetValue({2}), reinterpret_cast<TgdMultiValue>(list.Root()[2]->Branch.get()));
    EXPECT_EQ(list.SetValue(8, {2, 5}), 7) << "the previous value comes back";
    EXPECT_EQ(list.GetValue({2, 5}), 8);
}

TEST(TgdMultiList, FailingAccessesRaise) {
    TgdMultiList list;
    list.OwnsItems = false;
    list.SetValue(7, {2, 5});
    try {
        // Path {2} ends at a branch, so storing there is refused with EInvalidOperation.
        list.SetValue(1, {2});
        ADD_FAILURE();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), u"试图在一个链表位置存取数据");
    }
    try {
        // Slot {2, 5} holds a value, not a branch, so a path going below it cannot be read.
        list.GetValue({2, 5, 0});
        ADD_FAILURE();
    } catch (const EInvalidOperation& e) {
        EXPECT_EQ(e.Message(), u"试图在一个无效的位置取得一个值");
    }
    try {
        // An empty path raises the base Exception rather than a list error.
        list.GetValue({});
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), u"数组位置为空！");
    }
    try {
        // A negative element raises EListError with the index in its message, before any slot is
        // made.
        list.GetValue({1, -1});
        ADD_FAILURE();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), u"List index out of bounds (-1)");
    }
    EXPECT_EQ(list.Root().size(), 3u) << "a negative element creates nothing";
}

// Adds one to a caller's counter when destroyed, so tests can count how many items a list deletes.
// Copying is deleted because the object holds a reference.
class Counted : public TObject {
public:
    explicit Counted(int& destroyed) : destroyed_(destroyed) {}
    ~Counted() override { ++destroyed_; }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;

private:
    int& destroyed_;
};

TEST(TgdMultiList, FreeingReleasesEveryItemOnceByItsKind) {
    int destroyed = 0;
    {
        TgdMultiList list;  // owns its items
        // Items stored with kind nkObject are deleted on release; path {3, 1, 4} puts the second
        // one two branches deep.
        list.SetItem(reinterpret_cast<TgdMultiValue>(new Counted(destroyed)), {0},
                     TgdMultiListNode::nkObject);
        list.SetItem(reinterpret_cast<TgdMultiValue>(new Counted(destroyed)), {3, 1, 4},
                     TgdMultiListNode::nkObject);
        list.SetValue(reinterpret_cast<TgdMultiValue>(std::malloc(16)), {3, 2});
        list.SetItem(42, {1}, 0);  // a plain value: never freed
        // Clear releases both objects at once and empties the root, and the list stays usable
        // afterwards.
        list.Clear();
        EXPECT_EQ(destroyed, 2);
        EXPECT_TRUE(list.Root().empty());
        // An object set after Clear is left for the list's destructor to release.
        list.SetItem(reinterpret_cast<TgdMultiValue>(new Counted(destroyed)), {5, 5},
                     TgdMultiListNode::nkObject);
    }
    EXPECT_EQ(destroyed, 3) << "destruction frees the rest (the malloc block: see ASan)";
}

TEST(TgdMultiList, ItemFreeEventSeesEachValueOnceAndNothingElseIsFreed) {
    int destroyed = 0;
    Counted kept(destroyed);
    std::vector<TgdMultiValue> seen;
    {
        TgdMultiList list;
        // With a handler set, every stored value is passed to it once, whatever its kind and
        // depth, and the list deletes none of them, so the stack object survives.
        list.OnItemFree = [&](TgdMultiList&, TgdMultiValue value) { seen.push_back(value); };
        list.SetItem(reinterpret_cast<TgdMultiValue>(&kept), {0, 0, 0}, TgdMultiListNode::nkObject);
        list.SetValue(11, {0, 0, 1});
        list.SetValue(12, {1});
    }
    // Sorted because the order in which the handler is called is not part of the check.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<TgdMultiValue>{11, 12, reinterpret_cast<TgdMultiValue>(&kept)}));
    EXPECT_EQ(destroyed, 0);
    {
        TgdMultiList list;
        list.OwnsItems = false;
        // With OwnsItems false and no handler, nothing is deleted, so the stack object is
        // untouched.
        list.SetItem(reinterpret_cast<TgdMultiValue>(&kept), {2, 2}, TgdMultiListNode::nkObject);
    }
    EXPECT_EQ(destroyed, 0) << "without ownership the values stay";
}

TEST(TgdMultiList, DeepTreesAreFreedWithoutRecursion) {
    TgdMultiList list;
    list.OwnsItems = false;
    // 100000 zeros make a chain of 100000 nested branches, which the list's destructor must free
    // when the test ends.
    const TgdIndexPath path(100000, 0);
    list.SetValue(1, path);
    EXPECT_EQ(list.GetValue(path), 1);
}

TEST(TgdEventStringList, NoticesAndTheirTiming) {
    TgdEventStringList strings;
    struct Seen {
        int kind;
        int index;
        QString text;
        int countThen;
    };
    std::vector<Seen> seen;
    // Records each notice's kind, index and text, together with the list's count when the notice
    // arrives; the count shows whether the notice comes before or after the change.
    strings.OnChange = [&](TgdEventStringList& sender, const TgdStringListEventObj& c) {
        seen.push_back({c.Kind, c.Index, c.Text, sender.Count()});
    };
    strings.Add(u"a"_s);
    int destroyed = 0;
    Counted object(destroyed);
    // AddObject answers the new index and attaches the object at that index.
    EXPECT_EQ(strings.AddObject(u"b"_s, &object), 1);
    strings.Insert(0, u"z"_s);
    // Deletes "a", which the Insert moved to index 1.
    strings.Delete(1);
    strings.Add(u"c"_s);
    ASSERT_EQ(strings.Count(), 3);
    // z, b and c remain, so b and its object sit at index 1.
    EXPECT_EQ(strings.Objects(1), &object);
    strings.Clear();
    // Six notices: Add, AddObject, Insert, Delete, Add and Clear. seen[4] is the second Add.
    ASSERT_EQ(seen.size(), 6u);
    const int add = TgdStringListEventObj::ckAdd;
    EXPECT_EQ(seen[0].kind, add);
    EXPECT_EQ(seen[1].kind, add) << "AddObject: one notice";
    EXPECT_EQ(seen[1].index, 1);
    EXPECT_EQ(seen[1].text, u"b");
    EXPECT_EQ(seen[2].kind, TgdStringListEventObj::ckInsert);
    EXPECT_EQ(seen[2].countThen, 3) << "after inserting";
    EXPECT_EQ(seen[3].kind, TgdStringListEventObj::ckDelete);
    EXPECT_EQ(seen[3].index, 1);
    EXPECT_EQ(seen[3].countThen, 3) << "before deleting";
    EXPECT_EQ(seen[5].kind, TgdStringListEventObj::ckClear);
    EXPECT_EQ(seen[5].index, -1);
    EXPECT_EQ(seen[5].text, QString());
    EXPECT_EQ(seen[5].countThen, 3) << "the items still exist";
    // Once the list is cleared, index 0 is out of bounds.
    EXPECT_THROW(strings.Delete(0), EListError);
}

TEST(TgdD7StringList, IndexesAreChecked) {
    TgdD7StringList strings;
    strings.Add(u"Abc"_s);
    // IndexOf ignores case.
    EXPECT_EQ(strings.IndexOf(u"ABC"_s), 0);
    try {
        strings.Strings(1);
        ADD_FAILURE();
    } catch (const EListError& e) {
        EXPECT_EQ(e.Message(), u"List index out of bounds (1)");
    }
    // With one string in the list, index 2 is past the end for Insert as well.
    EXPECT_THROW(strings.Insert(2, u"x"_s), EListError);
    EXPECT_THROW(strings.SetObjects(-1, nullptr), EListError);
}

}  // namespace
}  // namespace yb
