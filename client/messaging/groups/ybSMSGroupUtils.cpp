/*
 * Holds the SMS-group data layer over the relay calls: a process-wide group list shared by a use
 * count, each group with its own members list and data source, a member editor and the
 * message-history source. A false answer from any relay wrapper becomes an EYbException carrying
 * the service's text. A load sets the dataset's packet and notifies, and DataChanged then frees
 * the old items and builds new ones. An item handle from before a reload therefore points to freed
 * objects, so changes reload the members afterwards and callers copy a member's values before the
 * call.
 */
#include "client/messaging/groups/ybSMSGroupUtils.h"

#include "client/service/uInfoBox.h"
#include "client/service/uSmsCom.h"
#include "client/shell/ybWindows.h"
#include "platform/win/Finally.h"
#include "platform/win/Variants.h"

#include <QVariant>

namespace yb {

namespace {

// A relay wrapper's answer: false raises the service's text.
void CheckRelay(bool ok, const QString& lastError) {
    if (!ok) throw EYbException(lastError);
}

// Member flags are texts; anything that is no Boolean text reads false.
bool BooleanText(const QString& text) {
    try {
        // VarToBool reads the text as a Boolean; a text it cannot read raises, and that is turned
        // into false.
        return VarToBool(QVariant(text));
    } catch (const Exception&) {
        return false;
    }
}

template <class T>
TItemRef<T> ItemAt(const TItemStrings& items, int index) {
    auto* item = dynamic_cast<T*>(items.Objects(index));
    // A slot without an object of type T raises instead of handing out an empty handle.
    if (item == nullptr) RaiseNilGroupMember();
    return TItemRef<T>(item);
}

// A member's values, kept apart from the member object that a reload frees.
struct TMemberValues {
    int Id;
    QString Name;
    QString Mobile;
    bool AllowSend;
};

TMemberValues ValuesOf(const TSMSGroupMember& member) {
    return {member.Id, member.Name, member.Mobile, member.AllowSend};
}

// Stores a member's values; the members are reloaded whatever the answer, and a failure
// without text raises emptyError.
void StoreMember(TSMSGroup& group, const TMemberValues& member, const QString& emptyError) {
    QString lastError;
    bool ok = false;
    try {
        // All four values are stored at once, so the caller's copy decides every field.
        ok = UserGroupModifyMember(group.Id(), member.Id, member.Name, member.Mobile,
                                   member.AllowSend, lastError);
    } catch (...) {
        // Also after a lost call: the members held here may have been changed for it. The
        // call's failure is the one told.
        try {
            group.ReloadMembers();
        } catch (...) {  // NOLINT(bugprone-empty-catch): the call's failure goes on instead
        }
        // Rethrows the call's own exception, whatever ReloadMembers did.
        throw;
    }
    // Reloaded before the answer is checked, so the list shows the service's state even after a
    // refusal.
    group.ReloadMembers();
    // An empty service text falls back to emptyError, so a refusal without text still shows the
    // caller's message.
    if (!ok) throw EYbException(lastError.isEmpty() ? emptyError : lastError);
}

struct TSharedGroups {
    std::unique_ptr<TSMSGroups> List;
    // The number of AcquireSMSGroups calls not yet matched by ReleaseSMSGroups.
    int Users = 0;
};

// Freed with the library at the latest.
TSharedGroups& SharedGroups() {
    static TSharedGroups shared;
    return shared;
}

}  // namespace

void RaiseNilGroupMember() {
    throw Exception(QStringLiteral("内部错误：群成员为nil"));
}

// ---- Members ----

void TSMSGroupMembersDataSource::Load(int groupId) {
    QVariant data;
    QString lastError;
    // A failed fetch raises before the dataset is touched, so the old members stay.
    CheckRelay(UserGroupGetMembers(groupId, data, lastError), lastError);
    LoadData(data);
}

void TSMSGroupMembersDataSource::LoadData(const QVariant& packet) {
    Dataset().SetData(packet);
    NotifyChanged();
}

TSMSGroupMembers::~TSMSGroupMembers() = default;

void TSMSGroupMembers::GetFieldNames(QStringList& names) {
    // The first name is empty: that grid column shows the row number, which FillGridRow writes.
    names << QString() << QStringLiteral("Name") << QStringLiteral("Mobile")
          << QStringLiteral("AllowSend") << QStringLiteral("Enabled");
}

std::unique_ptr<TmvObject> TSMSGroupMembers::CreateItem(const QString& /*fieldName*/) {
    auto member = std::make_unique<TSMSGroupMember>();
    const TOMPDataSource& source = *Source();
    member->Id = source.FieldAsInteger(u"Id");
    member->Name = source.FieldAsString(u"Name");
    member->Mobile = source.FieldAsString(u"Mobile");
    // AllowSend must read exactly "True", while Enabled goes through BooleanText and accepts any
    // Boolean text.
    member->AllowSend = source.FieldAsString(u"AllowSend") == u"True";
    member->Enabled = BooleanText(source.FieldAsString(u"Enabled"));
    return member;
}

void TSMSGroupMembers::DataChanged() {
    // The old member objects are freed here, which is why handles from before a reload must not be
    // used.
    ClearItems(items_);
    FillStrings(items_, QStringLiteral("Name"));
}

void TSMSGroupMembers::FillGridRow(TStringGridModel& grid, const QStringList& /*names*/, int row) {
    const TOMPDataSource& source = *Source();
    // Column 0 gets the row number itself, e.g. "1" in grid row 1; MemberRowHasNumber relies on
    // this cell being filled.
    grid.SetCells(0, row, QString::number(row));
    grid.SetCells(1, row, source.FieldAsString(u"Name"));
    grid.SetCells(2, row, source.FieldAsString(u"Mobile"));
    // A tick mark for exactly "True", an empty cell otherwise.
    grid.SetCells(3, row,
                  source.FieldAsString(u"AllowSend") == u"True" ? QStringLiteral("√") : QString());
    // The raw Enabled text goes to the hidden column, where the console's colour and toggle rules
    // compare it with "True".
    grid.SetCells(4, row, source.FieldAsString(u"Enabled"));
}

TSMSGroupMemberRef TSMSGroupMembers::Items(int index) const {
    return ItemAt<TSMSGroupMember>(items_, index);
}

// ---- One group ----

TSMSGroup::TSMSGroup(int id, bool enabled, QString groupName, bool groupNameSend, QString spCode)
    : id_(id),
      enabled_(enabled),
      groupName_(std::move(groupName)),
      groupNameSend_(groupNameSend),
      spCode_(std::move(spCode)),
      membersSource_(std::make_unique<TSMSGroupMembersDataSource>()),
      members_(std::make_unique<TSMSGroupMembers>()) {
    // The list observes its own source: ReloadMembers loads the source, and the list rebuilds
    // through DataChanged.
    members_->SetDataSource(membersSource_.get());
}

TSMSGroup::~TSMSGroup() = default;

void TSMSGroup::AddMember(const QString& name, const QString& mobile) {
    int memberId = 0;
    QString lastError;
    CheckRelay(UserGroupAddMember(id_, name, mobile, memberId, lastError), lastError);
    ReloadMembers();
}

void TSMSGroup::AddMembers(const std::vector<TSmsRec>& receivers) {
    // One reload for the whole list: reloading after each of thousands of additions froze the
    // console for minutes.
    const Finally reload([this] { ReloadMembers(); });
    // The first failing addition raises and ends the loop; the reload still runs, so the members
    // added before it show.
    for (const TSmsRec& receiver : receivers) {
        int memberId = 0;
        QString lastError;
        CheckRelay(UserGroupAddMember(id_, receiver.Name, receiver.Mobile, memberId, lastError),
                   lastError);
    }
}

void TSMSGroup::Rename(const QString& name) {
    QString lastError;
    CheckRelay(UserGroupModify(id_, name, lastError), lastError);
    // The local name changes only after the service accepted it.
    groupName_ = name;
}

void TSMSGroup::SendMessage(const QString& content) const {
    // A disabled group is refused locally, with no relay call.
    if (!enabled_) throw EYbException(QStringLiteral("电网已停用，不能发送短信"));
    QString lastError;
    CheckRelay(UserGroupSend(id_, content, lastError), lastError);
    ShowInfoBox(QStringLiteral("短信发送成功"));
}

void TSMSGroup::SetEnabled(bool value) {
    // An unchanged state makes no call.
    if (value == enabled_) return;
    QString lastError;
    if (value) {
        QString spCode;
        CheckRelay(UserGroupEnable(spCode, id_, lastError), lastError);
        // Enabling returns the group's SP code, which replaces the stored one; disabling keeps the
        // old code.
        spCode_ = spCode;
    } else {
        CheckRelay(UserGroupDisable(id_, lastError), lastError);
    }
    // Set last, so a failing call leaves the group's state as it was.
    enabled_ = value;
}

void TSMSGroup::SetGroupNameSend(bool value) {
    QString lastError;
    CheckRelay(UserGroupSetGroupNameSend(id_, value, lastError), lastError);
    groupNameSend_ = value;
}

void TSMSGroup::ReloadMembers() {
    membersSource_->Load(id_);
}

// ---- The operator's groups ----

void TSMSGroupsDataSource::Load() {
    QVariant data;
    QString lastError;
    CheckRelay(UserGroupInfo(data, lastError), lastError);
    Dataset().SetData(data);
    NotifyChanged();
}

TSMSGroups::TSMSGroups(bool loadMembers)
    : loadMembers_(loadMembers), source_(std::make_unique<TSMSGroupsDataSource>()) {
    // The list binds to its source before the load, so the load's notification builds the groups.
    SetDataSource(source_.get());
    source_->Load();
}

TSMSGroups::~TSMSGroups() {
    // The groups go before their source's observer list does.
    SetDataSource(nullptr);
}

std::unique_ptr<TmvObject> TSMSGroups::CreateItem(const QString& /*fieldName*/) {
    const TOMPDataSource& source = *Source();
    auto group = std::make_unique<TSMSGroup>(
        source.FieldAsInteger(u"Id"), source.FieldAsBoolean(u"Enabled"),
        source.FieldAsString(u"GroupName"), source.FieldAsBoolean(u"GroupNameSend"),
        source.FieldAsString(u"SpCode"));
    // With loadMembers set, each group fetches its members while it is built, one relay call per
    // group.
    if (loadMembers_) group->ReloadMembers();
    return group;
}

void TSMSGroups::DataChanged() {
    ClearItems(items_);
    FillStrings(items_, QStringLiteral("GroupName"));
}

TSMSGroupRef TSMSGroups::Items(int index) const {
    return ItemAt<TSMSGroup>(items_, index);
}

void TSMSGroups::Apply(const QString& name, int& id, QString& spCode) {
    QString lastError;
    CheckRelay(UserGroupApply(name, id, spCode, lastError), lastError);
    // The reload frees every current group object and builds new ones.
    source_->Load();
}

TSMSGroups& AcquireSMSGroups(bool loadMembers) {
    TSharedGroups& shared = SharedGroups();
    // Only the first acquirer's loadMembers counts; later calls get the existing list whatever
    // they pass.
    if (!shared.List) shared.List = std::make_unique<TSMSGroups>(loadMembers);
    ++shared.Users;
    return *shared.List;
}

void ReleaseSMSGroups() {
    TSharedGroups& shared = SharedGroups();
    // A release without a matching acquire is ignored, so the count never goes below zero.
    if (shared.Users == 0) return;
    // The last release frees the list; e.g. after two acquires, it is the second release that
    // frees it.
    if (--shared.Users == 0) shared.List.reset();
}

TSMSGroups* GetSMSGroups() {
    // Null while no one holds the list.
    return SharedGroups().List.get();
}

// ---- Member editor ----

void TSMSGroupMemberEditer::DeleteMember(const TSMSGroupMemberRef& member) {
    TSMSGroup& group = *group_;
    // The id is taken before the call, since the reload below frees the member.
    const int memberId = member->Id;
    QString lastError;
    CheckRelay(UserGroupDeleteMember(group.Id(), memberId, lastError), lastError);
    group.ReloadMembers();
}

void TSMSGroupMemberEditer::EditMember(const TSMSGroupMemberRef& member) {
    const auto& dialog = Windows().EditSMSGroupMember;
    // Without a registered dialog the edit does nothing.
    if (!dialog) return;
    TSMSGroup& group = *group_;
    // The reload below frees the member: its values are taken first.
    TMemberValues values = ValuesOf(*member);
    bool accepted = false;
    // mode_ is EditingMode only while the dialog runs; it is reset on both the normal and the
    // throwing path.
    mode_ = EditingMode;
    try {
        accepted = dialog(values.Name, values.Mobile);
    } catch (...) {
        mode_ = 0;
        throw;
    }
    mode_ = 0;
    // Only an accepted dialog stores anything; the id comes from the copy taken before.
    if (accepted) StoreMember(group, values, QStringLiteral("修改短信成员发生错误！"));
}

void TSMSGroupMemberEditer::ModifyMember(const TSMSGroupMemberRef& member) {
    TSMSGroup& group = *group_;
    // The values are copied out before StoreMember, whose reload frees the member.
    StoreMember(group, ValuesOf(*member), QStringLiteral("修改电网成员发生错误！"));
}

// ---- Message history ----

void TSMSSendMessagesDataSource::Load(int groupId, TDateTime beginDate, TDateTime endDate) {
    QVariant data;
    QString lastError;
    // The dates are passed as given; the range check is left to the caller.
    CheckRelay(UserGroupGetMessages(groupId, beginDate, endDate, data, lastError), lastError);
    Dataset().SetData(data);
    NotifyChanged();
}

void TSMSSendMessages::GetFieldNames(QStringList& names) {
    names << QString() << QStringLiteral("MsgTime") << QStringLiteral("SendName")
          << QStringLiteral("Content");
}

}  // namespace yb
