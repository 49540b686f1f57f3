#pragma once

// SMS groups ("电网") as the relay service keeps them: the process-wide list of the
// operator's groups, one group with its members, the member editor and the group's message
// history, each on an observable data source.
//
//   TSMSGroupsUse use(false);             // a window keeps it as a member
//   TSMSGroupRef group = use.Groups().Items(0);
//   group->SendMessage(u"开会"_s);
//
// Groups and members are rebuilt by every reload; handles to them (TSMSGroupRef,
// TSMSGroupMemberRef) notice that and raise "内部错误：群成员为nil" instead of touching a
// freed object.

#include "client/shell/ybUtilsEx.h"
#include "lib/mivra/mvClasses.h"
#include "platform/win/SysUtils.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace yb {

struct TSmsRec;

// Raises the internal error of a group or member that is gone.
[[noreturn]] void RaiseNilGroupMember();

// An item whose handles can tell whether it still lives.
class TGuardedItem : public TmvObject {
    YB_MV_CLASS(TGuardedItem, TmvObject)

public:
    std::weak_ptr<const void> Life() const { return life_; }

private:
    std::shared_ptr<const int> life_ = std::make_shared<const int>(0);
};

// A handle to a list's item that raises "内部错误：群成员为nil" once the item is freed.
template <class T>
class TItemRef {
public:
    TItemRef() = default;
    explicit TItemRef(T* item) : item_(item) {
        if (item != nullptr) life_ = item->Life();
    }

    bool Assigned() const { return item_ != nullptr && !life_.expired(); }
    T& Get() const {
        if (!Assigned()) RaiseNilGroupMember();
        return *item_;
    }
    T& operator*() const { return Get(); }
    T* operator->() const { return &Get(); }

private:
    T* item_ = nullptr;
    std::weak_ptr<const void> life_;
};

// ---- Members ----

class TSMSGroupMember : public TGuardedItem {
    YB_MV_CLASS(TSMSGroupMember, TGuardedItem)

public:
    int Id = 0;
    QString Name;
    QString Mobile;
    bool AllowSend = false;  // the field reads exactly "True"
    bool Enabled = false;
};
using TSMSGroupMemberRef = TItemRef<TSMSGroupMember>;

// "YBUserGroupGetMembers" of one group.
class TSMSGroupMembersDataSource : public TOMPDataSource {
public:
    using TOMPDataSource::TOMPDataSource;
    void Load(int groupId);
    // Takes a members packet and notifies.
    void LoadData(const QVariant& packet);
};

class TSMSGroupMembers : public TOMPObject {
public:
    using TOMPObject::TOMPObject;
    ~TSMSGroupMembers() override;

    void GetFieldNames(QStringList& names) override;
    std::unique_ptr<TmvObject> CreateItem(const QString& fieldName) override;
    void DataChanged() override;
    void FillGridRow(TStringGridModel& grid, const QStringList& names, int row) override;

    int Count() const { return items_.Count(); }
    TSMSGroupMemberRef Items(int index) const;

private:
    TItemStrings items_;
};

// ---- One group ----

class TSMSGroup : public TGuardedItem {
    YB_MV_CLASS(TSMSGroup, TGuardedItem)

public:
    TSMSGroup(int id, bool enabled, QString groupName, bool groupNameSend, QString spCode);
    ~TSMSGroup() override;

    int Id() const { return id_; }
    bool Enabled() const { return enabled_; }
    const QString& GroupName() const { return groupName_; }
    // The group name is put in front of the group's messages.
    bool GroupNameSend() const { return groupNameSend_; }
    const QString& SpCode() const { return spCode_; }

    TSMSGroupMembersDataSource& MembersSource() { return *membersSource_; }
    TSMSGroupMembers& Members() { return *members_; }

    void AddMember(const QString& name, const QString& mobile);
    // Adds the receivers in order and reloads the members once at the end, also when an
    // addition fails: that failure ends the list, and those added before it stay.
    void AddMembers(const std::vector<TSmsRec>& receivers);
    void Rename(const QString& name);
    void SendMessage(const QString& content) const;
    void SetEnabled(bool value);
    void SetGroupNameSend(bool value);
    void ReloadMembers();

private:
    int id_;
    bool enabled_;
    QString groupName_;
    bool groupNameSend_;
    QString spCode_;
    std::unique_ptr<TSMSGroupMembersDataSource> membersSource_;
    std::unique_ptr<TSMSGroupMembers> members_;
};
using TSMSGroupRef = TItemRef<TSMSGroup>;

// ---- The operator's groups ----

// "YBUserGroupInfo".
class TSMSGroupsDataSource : public TOMPDataSource {
public:
    using TOMPDataSource::TOMPDataSource;
    void Load();
};

class TSMSGroups : public TOMPObject {
public:
    // Loads the groups at once (and each group's members with loadMembers); a failing load
    // raises and leaves nothing behind.
    explicit TSMSGroups(bool loadMembers);
    ~TSMSGroups() override;

    std::unique_ptr<TmvObject> CreateItem(const QString& fieldName) override;
    void DataChanged() override;

    int Count() const { return items_.Count(); }
    TSMSGroupRef Items(int index) const;
    // A new group; the list is rebuilt.
    void Apply(const QString& name, int& id, QString& spCode);

    bool LoadMembers() const { return loadMembers_; }

private:
    bool loadMembers_;
    std::unique_ptr<TSMSGroupsDataSource> source_;
    TItemStrings items_;
};

// The shared list: made by the first acquire (whose flag counts), freed by the last release
// (or when the library goes). A release without an acquire does nothing.
TSMSGroups& AcquireSMSGroups(bool loadMembers);
void ReleaseSMSGroups();
// The list, or null when nobody holds it.
TSMSGroups* GetSMSGroups();

// One hold on the shared list for the holder's lifetime; a failed acquire holds nothing.
class TSMSGroupsUse {
public:
    explicit TSMSGroupsUse(bool loadMembers) : groups_(&AcquireSMSGroups(loadMembers)) {}
    ~TSMSGroupsUse() { ReleaseSMSGroups(); }
    TSMSGroupsUse(const TSMSGroupsUse&) = delete;
    TSMSGroupsUse& operator=(const TSMSGroupsUse&) = delete;

    TSMSGroups& Groups() const { return *groups_; }

private:
    TSMSGroups* groups_;
};

// ---- Member editor ----

// Edits a member in the registry's member dialog (Windows().EditSMSGroupMember); while that
// slot is empty, editing a member does nothing.
class TSMSGroupMemberEditer {
public:
    static constexpr int EditingMode = 2;

    explicit TSMSGroupMemberEditer(TSMSGroupRef group) : group_(std::move(group)) {}

    // EditingMode while the member dialog is open, else 0.
    int Mode() const { return mode_; }

    void DeleteMember(const TSMSGroupMemberRef& member);
    // Opens the member dialog; after OK the new name and mobile are stored.
    void EditMember(const TSMSGroupMemberRef& member);
    // Stores the member's name, mobile and allow-send flag as they stand.
    void ModifyMember(const TSMSGroupMemberRef& member);

private:
    TSMSGroupRef group_;
    int mode_ = 0;
};

// ---- Message history ----

// "YBUserGroupGetMessages" of one group, whole days from begin to end.
class TSMSSendMessagesDataSource : public TOMPDataSource {
public:
    using TOMPDataSource::TOMPDataSource;
    void Load(int groupId, TDateTime beginDate, TDateTime endDate);
};

class TSMSSendMessages : public TOMPObject {
public:
    using TOMPObject::TOMPObject;
    void GetFieldNames(QStringList& names) override;
};

}  // namespace yb
