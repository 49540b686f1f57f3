/*
 * Drives MergeDownloadedContactors against an in-memory FakeStore. Each test builds a downloaded
 * copy of contacts, groups and links and merges it into local tables, either seeded by localBook
 * or left empty. It then checks the inserts the merge asked for, the ids it remapped and what the
 * tables hold afterwards. FakeStore answers the three local reads by matching exact SQL texts,
 * records each insert's rows as texts and hands out queued ids from Answers, so a test must queue
 * one answer per id-returning insert, in insert order. Failures are injected through FailingInsert
 * and taken back through Remove, which lets tests check that a half-done merge leaves the tables
 * as they were.
 */
#include "client/messaging/contacts/uSmsContactor.h"
#include "client/service/ybStringDataset.h"
#include "platform/data/DataPacket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <vector>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

// The operator every merge runs for: the store's reads match SQL built with it, its removals
// expect it, and its text ends every inserted row.
constexpr qint64 kOper = 42;

using TRows = std::vector<QStringList>;

// A dataset of text fields holding the rows.
void fill(TStringDataset& data, const QStringList& fields, const TRows& rows) {
    // Fields are created before any row is appended, so an empty rows list still yields a dataset
    // with its columns.
    data.CreateFields(fields);
    for (const QStringList& row : rows) {
        data.Append();
        // Only as many fields as the row has values are set; a shorter row leaves the rest unset.
        for (int i = 0; i < row.size(); ++i)
            data.Field(i).SetAsString(row[i]);
        data.Post();
    }
}

// One insert the merge asked for: every row's field texts in field order.
struct TInsert {
    QString Table;
    // Empty for the links' insert, which asks for no ids back and so takes no answer.
    QString IdField;
    TRows Rows;
    // The packet as handed over, kept so a test can decode its cells directly instead of going by
    // their texts.
    QVariant Packet;
};

// The local tables in memory: reads answer them, inserts are recorded, take the answered
// ids and become local rows, so that a second merge sees what the first inserted.
class FakeStore final : public IContactorStore {
public:
    TRows Contacts;  // Id, Mobile
    TRows Groups;    // Id, FullName, Comment
    TRows Links;     // GroupId, ContactorId, OperId
    // Id lists to answer inserts with, one comma-separated entry per insert that names an id
    // field, taken from the front.
    std::deque<QString> Answers;
    std::vector<TInsert> Inserts;
    // Counts every Read call; a merge makes three, one per local table, even when the copy is
    // empty.
    int Reads = 0;
    int FailingInsert = -1;  // the insert (counted from 0) that fails, none when negative
    // Each Remove call as its table and ids, in call order, so a test can see what a failed merge
    // took back and in which order.
    std::vector<std::pair<QString, std::vector<qint64>>> Removals;

    // Answers only the three local queries for kOper, compared as whole texts; any other SQL fails
    // the test and gets a dataset without fields.
    void Read(const QString& sql, TClientDataSet& rows) override {
        ++Reads;
        TStringDataset data;
        if (sql == LocalContactorsSql(kOper))
            fill(data, {"Id", "Mobile"}, Contacts);
        else if (sql == LocalGroupsSql(kOper))
            fill(data, {"Id", "FullName", "Comment"}, Groups);
        else if (sql == LocalLinksSql(kOper))
            fill(data, {"GroupId", "ContactorId", "OperId"}, Links);
        else
            ADD_FAILURE() << sql.toStdString();
        rows.SetData(data.Data());
    }

    // Records the packet's rows as texts, pops an id answer when an id field is named, and appends
    // the rows to the matching local table under those ids, so a later Read or a second merge sees
    // them.
    QString Insert(const QString& table, const QVariant& packet, const QString& idField) override {
        // The check compares with the inserts recorded so far, so FailingInsert 1 fails the second
        // call; resetting it before the throw makes only one call fail, and the failed call
        // records nothing and consumes no answer.
        if (FailingInsert == int(Inserts.size())) {
            FailingInsert = -1;
            throw Exception(u"连接中断"_qs);
        }
        TInsert insert{table, idField, {}, packet};
        TClientDataSet rows;
        rows.SetData(packet);
        for (rows.First(); !rows.Eof(); rows.Next()) {
            QStringList values;
            for (int i = 0; i < rows.FieldCount(); ++i)
                values << rows.Field(i).AsString();
            insert.Rows.push_back(values);
        }
        Inserts.push_back(insert);
        QString answer;
        if (!idField.isEmpty()) {
            EXPECT_FALSE(Answers.empty()) << table.toStdString();
            answer = Answers.front();
            Answers.pop_front();
        }
        // For example the answer 3,4 for two contact rows gives them ids 3 and 4; rows beyond the
        // answered ids get an empty id.
        const QStringList ids = answer.split(u',', Qt::SkipEmptyParts);
        for (std::size_t i = 0; i < insert.Rows.size(); ++i) {
            const QStringList& row = insert.Rows[i];
            const QString id = i < std::size_t(ids.size()) ? ids[qsizetype(i)] : QString();
            // Contact rows arrive without Id, so Mobile sits at index 3 after FullName, NickName
            // and Sex; group rows start with FullName and Comment; link rows are kept whole.
            if (table == u"sms_Contactor")
                Contacts.push_back({id, row[3]});
            else if (table == u"sms_ContactorGroup")
                Groups.push_back({id, row[0], row[1]});
            else
                Links.push_back(row);
        }
        return answer;
    }

    // Removes rows by id from the contacts for sms_Contactor and from the groups for any other
    // table name; the links are never touched here.
    void Remove(const QString& table, qint64 operId,
                std::span<const qint64> ids) noexcept override {
        EXPECT_EQ(operId, kOper);
        Removals.emplace_back(table, std::vector<qint64>(ids.begin(), ids.end()));
        TRows& rows = table == u"sms_Contactor" ? Contacts : Groups;
        std::erase_if(rows, [&](const QStringList& row) {
            // A row matches when its first text, the local id, parses to one of the given ids.
            return std::find(ids.begin(), ids.end(), row[0].toLongLong()) != ids.end();
        });
    }
};

// A downloaded copy as the service answers it.
struct TCopy {
    TStringDataset Contacts;
    TStringDataset Groups;
    TStringDataset Links;

    // Every other contact field is a text derived from the id, e.g. id 2 gives FullName 名2 and
    // Phone 0571-2, so expected insert rows can be written out; link rows carry no OperId column.
    TCopy(const std::vector<std::pair<QString, QString>>& contacts, const TRows& groups,
          const TRows& links) {
        TRows rows;
        for (const auto& [id, mobile] : contacts)
            rows.push_back({id, u"名"_qs + id, u"昵"_qs + id, u"女"_qs, mobile, u"0571-"_qs + id,
                            u"公司"_qs + id, u"部门"_qs + id, u"职务"_qs + id, u"1990-05-17"_qs,
                            u"备注"_qs + id});
        fill(Contacts,
             {"Id", "FullName", "NickName", "Sex", "Mobile", "Phone", "Company", "Department",
              "Duty", "Birthday", "Comment"},
             rows);
        fill(Groups, {"Id", "FullName", "Comment"}, groups);
        fill(Links, {"GroupId", "ContactorId"}, links);
    }

    void MergeInto(FakeStore& store) {
        MergeDownloadedContactors(Contacts.Data(), Groups.Data(), Links.Data(), kOper, store);
    }
};

// Local: contact 1 (13900000001), group 1 "客户", link (1, 1).
FakeStore localBook() {
    FakeStore store;
    store.Contacts = {{"1", "13900000001"}};
    store.Groups = {{"1", "客户", ""}};
    store.Links = {{"1", "1", "42"}};
    return store;
}

// Answers: 3,4 for the two unmatched contacts and 7 for the unmatched group; the links' insert
// takes none.
TEST(AddressBookMerge, NewContactsGroupsAndLinksArePointedAtTheLocalIds) {
    FakeStore store = localBook();
    store.Answers = {"3,4", "7"};
    // Contact 1 has the local contact's mobile and group 客户 matches the local group, so only
    // contacts 2 and 3 and group VIP are new.
    TCopy copy({{"1", "13900000001"}, {"2", "13900000002"}, {"3", "13900000003"}},
               {{"1", "客户", ""}, {"2", "VIP", "贵宾"}},
               {{"1", "1"}, {"1", "2"}, {"2", "2"}, {"2", "3"}});
    copy.MergeInto(store);

    ASSERT_EQ(store.Inserts.size(), 3u);
    const TInsert& contacts = store.Inserts[0];
    EXPECT_EQ(contacts.Table, "sms_Contactor");
    EXPECT_EQ(contacts.IdField, "Id");
    // New contacts are inserted without their downloaded Id and with kOper appended: the ten
    // copied texts, then OperId.
    EXPECT_EQ(contacts.Rows, (TRows{{"名2", "昵2", "女", "13900000002", "0571-2", "公司2", "部门2",
                                     "职务2", "1990-05-17", "备注2", "42"},
                                    {"名3", "昵3", "女", "13900000003", "0571-3", "公司3", "部门3",
                                     "职务3", "1990-05-17", "备注3", "42"}}));
    const TInsert& groups = store.Inserts[1];
    EXPECT_EQ(groups.Table, "sms_ContactorGroup");
    EXPECT_EQ(groups.IdField, "Id");
    EXPECT_EQ(groups.Rows, (TRows{{"VIP", "贵宾", "42"}}));
    // Traced: (1,2) becomes (1,3), (2,2) becomes (7,3) and (2,3) becomes (7,4), while (1,1)
    // already exists locally and is not inserted again.
    const TInsert& links = store.Inserts[2];
    EXPECT_EQ(links.Table, "sms_ContactorGroup_Link");
    EXPECT_EQ(links.IdField, "");
    // (1,1) belongs to the matched contact; the others follow the new ids.
    EXPECT_EQ(links.Rows, (TRows{{"1", "3", "42"}, {"7", "3", "42"}, {"7", "4", "42"}}));

    // The same copy again: everything matches, nothing is inserted.
    copy.MergeInto(store);
    // The second merge still reads all three tables, six reads in all, but now every row matches a
    // local one.
    EXPECT_EQ(store.Inserts.size(), 3u);
    EXPECT_EQ(store.Reads, 6);
}

TEST(AddressBookMerge, NewContactsKeepTheTextsTheirFieldsShow) {
    // A copy typed otherwise than texts, with Nulls, empty texts, Chinese and a surrogate pair:
    // each inserted text is what the copy's field shows, a Null an empty text.
    const QVariant date = QVariant::fromValue(EncodeDate(1990, 5, 17));
    // Typed columns, among them a large integer Mobile, a date and memos, show how the merge turns
    // each field into its displayed text.
    TDataPacketWriter writer({{u"Id"_s, ftInteger},
                              {u"FullName"_s, ftWideString},
                              {u"NickName"_s, ftString},
                              {u"Sex"_s, ftString},
                              {u"Mobile"_s, ftLargeint},
                              {u"Phone"_s, ftString},
                              {u"Company"_s, ftMemo},
                              {u"Department"_s, ftString},
                              {u"Duty"_s, ftString},
                              {u"Birthday"_s, ftDate},
                              {u"Comment"_s, ftWideMemo}});
    const QVariant null;
    writer.AddRow({7, u"王芳"_s, u""_s, u"女"_s, 13900000007LL, null, u"华联😀"_s, null, u"经理"_s,
                   date, null});
    writer.AddRow({8, null, null, null, 13900000008LL, u"021-1"_s, u""_s, u" "_s, u""_s, null,
                   u"备注\r\n二"_s});
    // A third row with a Null Id and the first row's mobile is inserted too, so the three rows
    // need the three answered ids.
    writer.AddRow({null, u"无号"_s, null, null, 13900000007LL, null, null, null, null, null, null});
    const QVariant copy = writer.Finish();

    TRows expected;
    TClientDataSet shown;
    shown.SetData(copy);
    // The expected texts are read through the same dataset API: fields 1 to 10 skip Id, and
    // kOper's text is appended for OperId.
    for (shown.First(); shown.RecordCount() > 0 && !shown.Eof(); shown.Next()) {
        QStringList texts;
        for (int i = 1; i <= 10; ++i)
            texts << shown.Field(i).AsString();
        expected.push_back(texts << u"42"_s);
    }
    // Index 8 of each expected list is field 9, Birthday, whose text is the date as DateToStr
    // shows it.
    ASSERT_EQ(expected[0][8], DateToStr(EncodeDate(1990, 5, 17)));

    FakeStore store;
    store.Answers = {"3,4,5"};
    TStringDataset none;
    // An empty groups dataset that has its columns and a null links variant both count as nothing
    // to merge.
    fill(none, {"Id", "FullName", "Comment"}, {});
    MergeDownloadedContactors(copy, none.Data(), QVariant(), kOper, store);
    ASSERT_EQ(store.Inserts.size(), 1u);
    EXPECT_EQ(store.Inserts[0].Rows, expected);
    const TDataPacketTable inserted = DecodeDataPacket(store.Inserts[0].Packet.toByteArray());
    // Decoding the packet shows that no inserted cell in the ten copied columns is left invalid,
    // beyond what its text suggests.
    for (qsizetype row = 0; row < inserted.RowCount; ++row) {
        for (int col = 0; col < 10; ++col)
            EXPECT_TRUE(inserted.Cell(row, col).isValid()) << row << "," << col;
    }
}

// Contacts 5 and 6 share a mobile: both rows are inserted but both map to the first answered id,
// 10, so (1,5) and (1,6) collapse into one (1,10), and (1,99), naming no downloaded contact, is
// dropped.
TEST(AddressBookMerge, ContactsSharingAMobileShareTheFirstNewIdAndUnknownLinksGo) {
    FakeStore store = localBook();
    store.Answers = {"10,11"};
    TCopy copy({{"5", "13900000009"}, {"6", "13900000009"}}, {{"1", "客户", ""}},
               {{"1", "5"}, {"1", "6"}, {"1", "99"}});
    copy.MergeInto(store);

    ASSERT_EQ(store.Inserts.size(), 2u);
    EXPECT_EQ(store.Inserts[0].Rows.size(), 2u);
    EXPECT_EQ(store.Inserts[1].Table, "sms_ContactorGroup_Link");
    EXPECT_EQ(store.Inserts[1].Rows, (TRows{{"1", "10", "42"}}));
}

TEST(AddressBookMerge, NewIdsEqualToDownloadedIdsMoveNoLinkTwice) {
    // The new contact ids 2 and 1 are downloaded ids too; each link moves once.
    FakeStore store;
    store.Answers = {"2,1", "1"};
    TCopy copy({{"1", "13900000001"}, {"2", "13900000002"}}, {{"1", "客户", ""}},
               {{"1", "1"}, {"1", "2"}});
    copy.MergeInto(store);
    ASSERT_EQ(store.Inserts.size(), 3u);
    // Traced in download order: (1,1) becomes (1,2) and (1,2) becomes (1,1), each remapped once
    // from its downloaded ids.
    EXPECT_EQ(store.Inserts[2].Rows, (TRows{{"1", "2", "42"}, {"1", "1", "42"}}));
}

TEST(AddressBookMerge, AnEmptyCopyReadsButInsertsNothing) {
    FakeStore store = localBook();
    TCopy copy({}, {}, {});
    copy.MergeInto(store);
    EXPECT_TRUE(store.Inserts.empty());
    EXPECT_EQ(store.Reads, 3);
}

// A merge that fails halfway takes back what it inserted: the same download merged again
// links its contacts as a clean merge does.
TEST(AddressBookMerge, AFailedMergeLeavesNothingAndCanBeDoneAgain) {
    // Failing 1 breaks the groups' insert after contacts 1,2,3 are in; failing 2 breaks the links'
    // insert after the group is in too.
    for (const int failing : {1, 2}) {
        SCOPED_TRACE(failing);
        FakeStore store;
        // Queued for both runs: with failing 2 the unconsumed 4,5,6 and 2 then serve the retry.
        store.Answers = {"1,2,3", "1", "4,5,6", "2"};
        store.FailingInsert = failing;  // the groups' insert, or the links'
        TCopy copy({{"1", "13900000001"}, {"2", "13900000002"}, {"3", "13900000003"}},
                   {{"1", "客户", ""}}, {{"1", "1"}, {"1", "2"}, {"1", "3"}});
        EXPECT_THROW(copy.MergeInto(store), Exception);
        EXPECT_TRUE(store.Contacts.empty());
        EXPECT_TRUE(store.Groups.empty());
        EXPECT_TRUE(store.Links.empty());
        ASSERT_FALSE(store.Removals.empty());
        EXPECT_EQ(store.Removals.back(),
                  (std::pair<QString, std::vector<qint64>>{u"sms_Contactor"_qs, {1, 2, 3}}));

        // With failing 1 the answer 1 meant for the groups was never taken and still leads the
        // queue, so the queue is reset for the retry.
        if (failing == 1) store.Answers = {"4,5,6", "2"};
        copy.MergeInto(store);
        EXPECT_EQ(store.Contacts.size(), 3u);
        EXPECT_EQ(store.Groups.size(), 1u);
        // The retry maps the download onto contacts 4,5,6 and group 2, so every link is recreated
        // with those ids.
        EXPECT_EQ(store.Links, (TRows{{"2", "4", "42"}, {"2", "5", "42"}, {"2", "6", "42"}}));
    }
}

// Ids are sorted first, so 3,4,5 make one run and 7 stands alone; an empty id list yields no
// statement at all.
TEST(AddressBookMerge, RemovingTakesRunsOfIdsAsRanges) {
    const std::vector<qint64> ids{7, 3, 4, 5, 9, 10};
    EXPECT_EQ(RemoveRowsSql(u"sms_Contactor"_qs, kOper, ids),
              u" DELETE FROM sms_Contactor WHERE OperId=42 AND (Id BETWEEN 3 AND 5 OR Id=7 OR "
              "Id BETWEEN 9 AND 10) "_qs);
    EXPECT_EQ(RemoveRowsSql(u"sms_Contactor"_qs, kOper, {}), QString());
}

// Returns the message of the Exception the call throws, or a fixed marker when it throws none;
// other exception types are not caught.
QString messageOf(const std::function<void()>& merge) {
    try {
        merge();
    } catch (const Exception& e) {
        return e.Message();
    }
    return u"(nothing raised)"_qs;
}

// A copy no upload can have sent is refused with what is wrong with it, and nothing stays.
TEST(AddressBookMerge, AMalformedCopyIsRefusedWithItsFault) {
    const QStringList contactFields{"Id",     "FullName", "NickName", "Sex",
                                    "Mobile", "Phone",    "Company",  "Department",
                                    "Duty",   "Birthday", "Comment"};
    const QStringList contact{"1", "名", "", "", "13900000002", "", "", "", "", "", ""};
    struct TCase {
        const char* Fault;
        QStringList ContactFields;
        QStringList Contact;
        TRows Groups;
        QStringList LinkFields;
        TRows Links;
    };
    // Each case names the fault that the message must end with; link rows in a fault text count
    // from 1.
    const TCase cases[] = {
        {"联系人资料只有4列，应有11列", contactFields.mid(0, 4), contact.mid(0, 4), {}, {}, {}},
        {"分组成员资料第1行的编号“g1”不是整数",
         contactFields,
         contact,
         {{"1", "客户", ""}},
         {"GroupId", "ContactorId"},
         {{"g1", "1"}}},
        {"分组成员资料第2行的编号“x”不是整数",
         contactFields,
         contact,
         {{"1", "客户", ""}},
         {"GroupId", "ContactorId"},
         {{"1", "1"}, {"1", "x"}}},
        {"分组成员资料没有ContactorId列",
         contactFields,
         contact,
         {{"1", "客户", ""}},
         {"GroupId", "Contact"},
         {{"1", "1"}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Fault);
        FakeStore store = localBook();
        // Ids are queued so no insert would lack an answer; the tables are then compared with a
        // fresh localBook to show nothing stayed.
        store.Answers = {"2", "2"};
        TStringDataset contacts, groups, links;
        fill(contacts, c.ContactFields, {c.Contact});
        fill(groups, {"Id", "FullName", "Comment"}, c.Groups);
        // Cases without their own link fields use the normal two columns.
        fill(links, c.LinkFields.isEmpty() ? QStringList{"GroupId", "ContactorId"} : c.LinkFields,
             c.Links);
        EXPECT_EQ(messageOf([&] {
                      MergeDownloadedContactors(contacts.Data(), groups.Data(), links.Data(), kOper,
                                                store);
                  }),
                  u"下载的通讯录资料有误："_qs + QString::fromUtf8(c.Fault));
        const FakeStore before = localBook();
        EXPECT_EQ(store.Contacts, before.Contacts);
        EXPECT_EQ(store.Groups, before.Groups);
        EXPECT_EQ(store.Links, before.Links);
    }
    FakeStore store;
    // A variant holding no packet and a byte array that fails to decode are each refused with
    // their own contacts' fault.
    EXPECT_EQ(messageOf([&] { MergeDownloadedContactors(QVariant(7), {}, {}, kOper, store); }),
              u"下载的通讯录资料有误：联系人资料不是数据包"_qs);
    EXPECT_EQ(messageOf([&] {
                  MergeDownloadedContactors(QByteArray("YBDP garbage"), {}, {}, kOper, store);
              }),
              u"下载的通讯录资料有误：联系人资料的数据包已损坏"_qs);
}

// Two new contacts but only one answered id: the merge raises an assertion failure after its first
// insert, the only one recorded.
TEST(AddressBookMerge, AStoreAnsweringTooFewIdsStopsTheMerge) {
    FakeStore store;
    store.Answers = {"3"};
    TCopy copy({{"1", "13900000001"}, {"2", "13900000002"}}, {}, {});
    EXPECT_THROW(copy.MergeInto(store), EAssertionFailed);
    EXPECT_EQ(store.Inserts.size(), 1u);
}

}  // namespace
}  // namespace yb
