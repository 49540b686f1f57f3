/*
 * Tests the shared SMS group list, its members and its message history against the SmsGroupTest
 * fixture's scripted service. Calls counts service calls by name, and Fail makes the next call of
 * a name fail with a given text. AcquireSMSGroups and ReleaseSMSGroups count holders of one list
 * that GetSMSGroups exposes, and TSMSGroupsUse ties one acquire and release to an object's
 * lifetime. Group and member handles become unassigned when a rebuild or reload frees their
 * target, and data sources feed member and history lists that fill grid models. Raised returns the
 * thrown text and can report whether it was a yb exception.
 */
#include "client/messaging/groups/ybSMSGroupUtils.h"

#include "client/shell/ybWindows.h"
#include "platform/data/DB.h"
#include "platform/win/SysUtils.h"
#include "tests/client/messaging/SmsGroupTestSupport.h"

namespace yb::test {
namespace {

using namespace Qt::StringLiterals;

// Expected text when an unassigned group or member handle is dereferenced, whether directly or
// through the editor.
const QString kNilMember = u"内部错误：群成员为nil"_s;

// Collects group names in list order so a whole list can be compared in one assertion.
QStringList GroupNames(const TSMSGroups& groups) {
    QStringList names;
    for (int i = 0; i < groups.Count(); ++i)
        names.append(groups.Items(i)->GroupName());
    return names;
}

// Two users share one list; the flag of the first decides; the last release frees it.
TEST_F(SmsGroupTest, SharedListIsCountedAndLoadedOnce) {
    // The second acquire asks for members but only gets the list the first built without them, so
    // no member query runs and every group stays empty.
    TSMSGroups& first = AcquireSMSGroups(false);
    TSMSGroups& second = AcquireSMSGroups(true);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(Calls("YBUserGroupInfo"), 1);
    EXPECT_EQ(GroupNames(first), (QStringList{u"销售部"_s, u"旧群"_s, u"客服"_s}));
    const TSMSGroupRef sales = first.Items(0);
    EXPECT_EQ(sales->Id(), salesId);
    EXPECT_TRUE(sales->Enabled());
    EXPECT_EQ(sales->GroupName(), u"销售部");
    EXPECT_EQ(sales->SpCode(), SpCodeOf(salesId));
    EXPECT_FALSE(sales->GroupNameSend());
    EXPECT_FALSE(first.Items(1)->Enabled());
    EXPECT_EQ(first.Items(1)->Id(), oldId);
    EXPECT_EQ(Calls("YBUserGroupGetMembers"), 0);
    EXPECT_EQ(sales->Members().Count(), 0);

    // The first release takes the count from 2 to 1 and the list survives; only the second frees
    // it.
    ReleaseSMSGroups();
    EXPECT_EQ(GetSMSGroups(), &first);
    ReleaseSMSGroups();
    EXPECT_EQ(GetSMSGroups(), nullptr);

    // Clearing the call log makes the next counts cover only the fresh load.
    server_.Control(u"clear-calls"_s);
    TSMSGroups& withMembers = AcquireSMSGroups(true);
    EXPECT_EQ(Calls("YBUserGroupInfo"), 1);
    // With members requested, the load queries members once per group, so three groups give three
    // member calls.
    EXPECT_EQ(Calls("YBUserGroupGetMembers"), 3);
    EXPECT_EQ(withMembers.Items(0)->Members().Count(), 2);
    EXPECT_EQ(withMembers.Items(2)->Members().Count(), 0);
    ReleaseSMSGroups();
    EXPECT_EQ(GetSMSGroups(), nullptr);
}

// A failed load leaves neither a list nor a count; releases never take the count below 0.
TEST_F(SmsGroupTest, FailedLoadHoldsNothing) {
    Fail("YBUserGroupInfo", u"未开通电网"_s);
    bool isYb = false;
    EXPECT_EQ(Raised([] { AcquireSMSGroups(false); }, &isYb), u"未开通电网");
    EXPECT_TRUE(isYb);
    EXPECT_EQ(GetSMSGroups(), nullptr);

    // After the failed load, this single acquire is the only holder, so the second release finds a
    // count of 0 and must leave it there.
    AcquireSMSGroups(false);
    ReleaseSMSGroups();
    EXPECT_EQ(GetSMSGroups(), nullptr);
    ReleaseSMSGroups();
    EXPECT_EQ(GetSMSGroups(), nullptr);

    // A window whose creation failed releases nothing, so later holders keep their list.
    Fail("YBUserGroupInfo", u"未开通电网"_s);
    // The constructor throws, so no destructor runs and no release is made for it.
    EXPECT_THROW({ TSMSGroupsUse failing(false); }, EYbException);
    // Held through unique_ptr so the first holder can be dropped while the second is still alive.
    auto first = std::make_unique<TSMSGroupsUse>(false);
    TSMSGroupsUse second(false);
    EXPECT_EQ(&first->Groups(), &second.Groups());
    // Dropping the first holder leaves a count of 1, so the list stays with the second.
    first.reset();
    EXPECT_EQ(GetSMSGroups(), &second.Groups());
}

// Apply rebuilds the list; a group handle of before is stale and says so.
TEST_F(SmsGroupTest, ApplyRebuildsTheList) {
    TSMSGroupsUse use(false);
    TSMSGroups& groups = use.Groups();
    const TSMSGroupRef before = groups.Items(0);
    int id = 0;
    QString spCode;
    // Apply registers the group and then reloads the list, which gives one apply call and a second
    // info call after the acquire's first.
    groups.Apply(u"新群"_s, id, spCode);
    EXPECT_EQ(Calls("YBUserGroupApply"), 1);
    EXPECT_EQ(Calls("YBUserGroupInfo"), 2);
    EXPECT_GT(id, serviceId);
    EXPECT_EQ(spCode, SpCodeOf(id));
    // The three existing groups plus the new one, which is appended last.
    ASSERT_EQ(groups.Count(), 4);
    EXPECT_EQ(groups.Items(3)->GroupName(), u"新群");
    EXPECT_EQ(groups.Items(3)->Id(), id);
    EXPECT_EQ(groups.Items(3)->SpCode(), spCode);

    bool isYb = true;
    // The rebuild freed the old group, so the handle taken before it reports unassigned.
    EXPECT_FALSE(before.Assigned());
    EXPECT_EQ(Raised([&] { before->SendMessage(u"通知"_s); }, &isYb), kNilMember);
    EXPECT_FALSE(isYb);
    EXPECT_EQ(Raised([] { TSMSGroupRef().Get(); }), kNilMember);

    // At 21 characters the name is over the 20-character limit; the list is not rebuilt, so the
    // count and the info calls are unchanged.
    EXPECT_EQ(Raised([&] { groups.Apply(QString(21, u'群'), id, spCode); }, &isYb),
              u"电网名称不能超过20个字！");
    EXPECT_TRUE(isYb);
    EXPECT_EQ(groups.Count(), 4);
    EXPECT_EQ(Calls("YBUserGroupInfo"), 2);
}

// Enabling calls only on a change; the name flag calls every time; a disabled group sends
// nothing.
TEST_F(SmsGroupTest, EnableAndNameFlag) {
    TSMSGroupsUse use(false);
    const TSMSGroupRef sales = use.Groups().Items(0);
    // Setting the value the group already has makes neither an enable nor a disable call.
    sales->SetEnabled(true);
    EXPECT_EQ(Calls("YBUserGroupEnable") + Calls("YBUserGroupDisable"), 0);
    sales->SetEnabled(false);
    EXPECT_EQ(Calls("YBUserGroupDisable"), 1);
    EXPECT_FALSE(sales->Enabled());
    // A disabled group refuses before any send call and before any message box.
    EXPECT_EQ(Raised([&] { sales->SendMessage(u"通知"_s); }), u"电网已停用，不能发送短信");
    EXPECT_EQ(Calls("YBUserGroupSend"), 0);
    EXPECT_TRUE(boxes_.Requests().empty());

    sales->SetEnabled(true);
    EXPECT_EQ(Calls("YBUserGroupEnable"), 1);
    EXPECT_TRUE(sales->Enabled());
    EXPECT_EQ(sales->SpCode(), SpCodeOf(salesId));

    // Unlike SetEnabled, the name flag makes its call every time, even when the value is
    // unchanged, so two calls result.
    sales->SetGroupNameSend(true);
    sales->SetGroupNameSend(true);
    EXPECT_EQ(Calls("ybUserGroupSetGroupNameSend"), 2);
    EXPECT_TRUE(sales->GroupNameSend());

    sales->Rename(u"销售一部"_s);
    EXPECT_EQ(sales->GroupName(), u"销售一部");
    // A failed modify leaves the local name as it was.
    Fail("YBUserGroupModify", u"电网名称不能空！"_s);
    EXPECT_EQ(Raised([&] { sales->Rename(u"x"_s); }), u"电网名称不能空！");
    EXPECT_EQ(sales->GroupName(), u"销售一部");
}

// With the name flag on, a send shows one success box and records the members' mobiles joined by
// commas, with the group name in brackets before the content.
TEST_F(SmsGroupTest, SendMessageToTheGroup) {
    TSMSGroupsUse use(false);
    const TSMSGroupRef sales = use.Groups().Items(0);
    sales->SetGroupNameSend(true);
    sales->SendMessage(u"通知"_s);
    ASSERT_EQ(boxes_.Requests().size(), 1U);
    EXPECT_EQ(boxes_.Requests()[0].Caption, u"系统提示");
    EXPECT_EQ(boxes_.Requests()[0].Text, u"短信发送成功");
    const QJsonObject sent = Outbox().last().toObject();
    EXPECT_EQ(sent[u"kind"].toString(), u"group");
    EXPECT_EQ(sent[u"mobiles"].toString(), u"13912345601,13912345602");
    EXPECT_EQ(sent[u"content"].toString(), u"【销售部】通知");

    // A group without members refuses before any box is shown, so the request count stays at 1.
    EXPECT_EQ(Raised([&] { use.Groups().Items(2)->SendMessage(u"通知"_s); }),
              u"电网没有成员，不能发送短信！");
    EXPECT_EQ(boxes_.Requests().size(), 1U);
}

// Members as the service keeps them: texts for the flags, the grid's marks.
TEST_F(SmsGroupTest, MembersAndTheirGrid) {
    TSMSGroupsUse use(true);
    const TSMSGroupRef sales = use.Groups().Items(0);
    TSMSGroupMemberEditer editer(sales);
    const TSMSGroupMemberRef li = sales->Members().Items(1);
    li->AllowSend = false;
    editer.ModifyMember(li);
    // Disables the second member on the service side only; the reload below is what brings that
    // state into the local list.
    server_.Control(
        u"group-member"_s,
        {{u"groupId"_s, salesId}, {u"mobile"_s, u"13912345602"_s}, {u"enabled"_s, false}});
    sales->ReloadMembers();

    TSMSGroupMembers& members = sales->Members();
    ASSERT_EQ(members.Count(), 2);
    const TSMSGroupMemberRef member = members.Items(1);
    // Member ids rise with list order.
    EXPECT_GT(member->Id, members.Items(0)->Id);
    EXPECT_EQ(member->Name, u"李四");
    EXPECT_EQ(member->Mobile, u"13912345602");
    EXPECT_FALSE(member->AllowSend);
    EXPECT_FALSE(member->Enabled);
    EXPECT_TRUE(members.Items(0)->Enabled);
    EXPECT_FALSE(li.Assigned()) << "the reload freed the member of before";

    TStringGridModel grid;
    // Five columns: row number, name, mobile, the allow-send mark, and the Enabled text as
    // received.
    grid.SetColCount(5);
    members.FillGrid(grid);
    EXPECT_EQ(GridRows(grid),
              (QStringList{u"1|张三|13912345601|√|True"_s, u"2|李四|13912345602||False"_s}));

    const TSMSGroupRef service = use.Groups().Items(2);
    // Filling the same grid from an empty member list leaves a single blank row.
    service->Members().FillGrid(grid);
    EXPECT_EQ(GridRows(grid), QStringList{u"||||"_s});
}

// Hand-built packets: "True" exactly allows sending; Enabled reads any Boolean text.
TEST(SmsGroupMembers, FlagTexts) {
    struct Case {
        QString AllowSend, Enabled;
        bool Allowed, IsEnabled;
        QString Cell;
    };
    // AllowSend is true only for the exact text "True"; Enabled accepts any letter case and
    // "1"/"0", while "yes" reads as false.
    const Case cases[] = {
        {u"True"_s, u"TRUE"_s, true, true, u"√"_s},
        {u"true"_s, u"false"_s, false, false, QString()},
        {u"TRUE"_s, u"1"_s, false, true, QString()},
        {u"False"_s, u"0"_s, false, false, QString()},
        {QString(), u"yes"_s, false, false, QString()},
    };
    // A dataset shaped like the member query, with flags as strings so raw texts can be fed in.
    TClientDataSet rows;
    rows.FieldDefs().Add(u"Id"_s, ftInteger);
    for (const char16_t* name : {u"Name", u"Mobile", u"AllowSend", u"Enabled"})
        rows.FieldDefs().Add(QString::fromUtf16(name), ftString, 20);
    rows.CreateDataSet();
    int id = 0;
    for (const Case& c : cases) {
        rows.Append();
        rows.FieldByName(u"Id").SetAsInteger(++id);
        rows.FieldByName(u"Name").SetAsString(u"甲"_s + QString::number(id));
        rows.FieldByName(u"Mobile").SetAsString(u"1391234560"_s + QString::number(id));
        rows.FieldByName(u"AllowSend").SetAsString(c.AllowSend);
        rows.FieldByName(u"Enabled").SetAsString(c.Enabled);
        rows.Post();
    }
    TSMSGroupMembersDataSource source;
    TSMSGroupMembers members;
    members.SetDataSource(&source);
    // Loading the source fills the member list attached to it.
    source.LoadData(rows.Data());
    TStringGridModel grid;
    grid.SetColCount(5);
    members.FillGrid(grid);
    ASSERT_EQ(members.Count(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < members.Count(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE((c.AllowSend + u"/"_s + c.Enabled).toStdString());
        EXPECT_EQ(members.Items(i)->Id, i + 1);
        EXPECT_EQ(members.Items(i)->AllowSend, c.Allowed);
        EXPECT_EQ(members.Items(i)->Enabled, c.IsEnabled);
        // Grid row i+1 because row 0 is the header; column 3 shows the mark only for allowed
        // members, and column 4 repeats the raw Enabled text.
        EXPECT_EQ(grid.Cells(3, i + 1), c.Cell);
        EXPECT_EQ(grid.Cells(4, i + 1), c.Enabled);
    }
}

TEST_F(SmsGroupTest, AddMemberNotifiesEveryObserver) {
    TSMSGroupsUse use(true);
    const TSMSGroupRef sales = use.Groups().Items(0);
    TSMSGroupMembers console;
    // A second list observing the same group's member source must see every change made through
    // the group.
    console.SetDataSource(&sales->MembersSource());
    server_.Control(u"clear-calls"_s);
    // One add call followed by one reload updates both observing lists to three members.
    sales->AddMember(u"王五"_s, u"13912345603"_s);
    EXPECT_EQ(Calls("YBUserGroupAddMember"), 1);
    EXPECT_EQ(Calls("YBUserGroupGetMembers"), 1);
    ASSERT_EQ(console.Count(), 3);
    EXPECT_EQ(console.Items(2)->Name, u"王五");
    EXPECT_EQ(sales->Members().Count(), 3);

    // A mobile already in the group is refused without a reload, so the member query count stays
    // at 1.
    EXPECT_EQ(Raised([&] { sales->AddMember(u"赵六"_s, u"13912345601"_s); }),
              u"手机号码13912345601已经是电网成员！");
    EXPECT_EQ(Calls("YBUserGroupGetMembers"), 1);
    EXPECT_EQ(console.Count(), 3);
}

// Fixture holding a member-loaded list, its first group and an editor on it, with the call log
// cleared so each test counts from zero.
class SmsGroupEditerTest : public SmsGroupTest {
protected:
    SmsGroupEditerTest() : use(true), sales(use.Groups().Items(0)), editer(sales) {
        server_.Control(QStringLiteral("clear-calls"));
    }
    // Unhooks the dialog callback so later tests find none wired.
    ~SmsGroupEditerTest() override { Windows().EditSMSGroupMember = nullptr; }

    // Renders members as name|mobile|1 or 0 for AllowSend.
    QStringList Members() {
        QStringList rows;
        for (int i = 0; i < sales->Members().Count(); ++i) {
            const TSMSGroupMemberRef m = sales->Members().Items(i);
            rows.append(m->Name + u'|' + m->Mobile + u'|' + (m->AllowSend ? u"1"_s : u"0"_s));
        }
        return rows;
    }

    TSMSGroupsUse use;
    TSMSGroupRef sales;
    TSMSGroupMemberEditer editer;
};

TEST_F(SmsGroupEditerTest, DeleteAndModify) {
    // Each successful edit is followed by one member reload, which is why the member query count
    // rises with each step.
    editer.DeleteMember(sales->Members().Items(1));
    EXPECT_EQ(Calls("YBUserGroupDeleteMember"), 1);
    EXPECT_EQ(Calls("YBUserGroupGetMembers"), 1);
    EXPECT_EQ(Members(), QStringList{u"张三|13912345601|1"_s});

    const TSMSGroupMemberRef zhang = sales->Members().Items(0);
    zhang->AllowSend = !zhang->AllowSend;
    editer.ModifyMember(zhang);
    EXPECT_EQ(Calls("YBUserGroupModifyMember"), 1);
    EXPECT_EQ(Calls("YBUserGroupGetMembers"), 2);
    EXPECT_EQ(Members(), QStringList{u"张三|13912345601|0"_s});

    // Reloaded whatever the answer; an empty failure text gets the fixed one.
    Fail("YBUserGroupModifyMember", QString());
    const TSMSGroupMemberRef again = sales->Members().Items(0);
    again->AllowSend = true;
    // The reload still runs and restores the service's value, so the local AllowSend change is
    // lost.
    EXPECT_EQ(Raised([&] { editer.ModifyMember(again); }), u"修改电网成员发生错误！");
    EXPECT_EQ(Calls("YBUserGroupGetMembers"), 3);
    EXPECT_EQ(Members(), QStringList{u"张三|13912345601|0"_s});

    // A failed delete does not reload: the member query count stays at 3.
    Fail("YBUserGroupDeleteMember", u"成员不存在！"_s);
    EXPECT_EQ(Raised([&] { editer.DeleteMember(sales->Members().Items(0)); }), u"成员不存在！");
    EXPECT_EQ(Calls("YBUserGroupGetMembers"), 3);
}

TEST_F(SmsGroupEditerTest, EditThroughTheMemberDialog) {
    const TSMSGroupMemberRef zhang = sales->Members().Items(0);
    editer.EditMember(zhang);  // no dialog wired: nothing
    EXPECT_EQ(Calls("YBUserGroupModifyMember"), 0);

    struct Answer {
        bool Ok;
        QString Name, Mobile;
    } answer{false, {}, {}};
    QStringList shown;
    int modeInside = 0;
    // The dialog receives name and mobile by reference and returns whether the user accepted.
    Windows().EditSMSGroupMember = [&](QString& name, QString& mobile) {
        shown.append(name + u'|' + mobile);
        modeInside = editer.Mode();
        name = answer.Name;
        mobile = answer.Mobile;
        return answer.Ok;
    };
    // On cancel the dialog saw the current values, the editor was in EditingMode only while it was
    // open, and no service call was made.
    editer.EditMember(zhang);
    EXPECT_EQ(shown, QStringList{u"张三|13912345601"_s});
    EXPECT_EQ(modeInside, TSMSGroupMemberEditer::EditingMode);
    EXPECT_EQ(editer.Mode(), 0);
    EXPECT_EQ(Calls("YBUserGroupModifyMember") + Calls("YBUserGroupGetMembers"), 0);

    answer = {true, u"张三丰"_s, u"13912345609"_s};
    editer.EditMember(zhang);
    EXPECT_EQ(Calls("YBUserGroupModifyMember"), 1);
    EXPECT_EQ(Calls("YBUserGroupGetMembers"), 1);
    EXPECT_EQ(Members(), (QStringList{u"张三丰|13912345609|1"_s, u"李四|13912345602|1"_s}));
    // The reload after the accepted edit freed the edited member, so editing through the old
    // handle raises the nil text.
    EXPECT_EQ(Raised([&] { editer.EditMember(zhang); }), kNilMember);

    answer = {true, u"李四"_s, u"13912345602"_s};
    Fail("YBUserGroupModifyMember", QString());
    // The empty-failure text here differs from ModifyMember's, and the reload still happens, so
    // the list keeps the service's values.
    EXPECT_EQ(Raised([&] { editer.EditMember(sales->Members().Items(0)); }),
              u"修改短信成员发生错误！");
    EXPECT_EQ(Calls("YBUserGroupGetMembers"), 2);
    EXPECT_EQ(Members(), (QStringList{u"张三丰|13912345609|1"_s, u"李四|13912345602|1"_s}));
}

TEST_F(SmsGroupTest, MessageHistoryByDay) {
    SignIn(u"13800138000"_s, u"demo123"_s);
    // A fixed service clock gives the reply and the sent message the same timestamp.
    server_.Control(u"clock"_s, {{u"time"_s, u"2024-05-17 10:30:00"_s}});
    server_.Control(
        u"group-message"_s,
        {{u"groupId"_s, salesId}, {u"mobile"_s, u"13912345601"_s}, {u"content"_s, u"收到"_s}});
    TSMSGroupsUse use(false);
    const TSMSGroupRef sales = use.Groups().Items(0);
    sales->SendMessage(u"通知"_s);

    TSMSSendMessagesDataSource source;
    TSMSSendMessages history;
    history.SetDataSource(&source);
    TStringGridModel grid;
    grid.SetColCount(4);
    // Loads by group id and day range, with the same day at both ends.
    source.Load(salesId, EncodeDate(2024, 5, 17), EncodeDate(2024, 5, 17));
    history.FillGrid(grid);
    EXPECT_EQ(GridRows(grid), (QStringList{u"1|2024-05-17 10:30:00|张三|收到"_s,
                                           u"2|2024-05-17 10:30:00|管理员|通知"_s}));
    // A day without messages leaves one blank row.
    source.Load(salesId, EncodeDate(2024, 5, 18), EncodeDate(2024, 5, 18));
    history.FillGrid(grid);
    EXPECT_EQ(GridRows(grid), QStringList{u"|||"_s});

    // A failed history query surfaces from Load with the service's text.
    Fail("YBUserGroupGetMessages", u"电网不存在！"_s);
    EXPECT_EQ(
        Raised([&] { source.Load(salesId, EncodeDate(2024, 5, 17), EncodeDate(2024, 5, 17)); }),
        u"电网不存在！");
}

}  // namespace
}  // namespace yb::test
