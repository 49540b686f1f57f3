/*
 * Tests MergeDownloadedContactors, which merges a downloaded copy of contacts, groups and group
 * links into local tables through an IContactorStore. FakeStore answers the three local reads from
 * in-memory rows and records each insert's table, id field, packet and row texts. It hands out ids
 * from a queue of comma-separated answers and appends inserted rows to its own tables, so a second
 * merge sees them. TCopy builds the three downloaded datasets. The tests check which rows are
 * inserted, which local ids links are rewritten to, and that a short id answer throws.
 */
#include "client/messaging/uSmsContactor.h"
#include "client/service/ybStringDataset.h"
#include "platform/data/DataPacket.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

// Operator id passed to every merge; the fake's SQL matching depends on it, and it appears as the
// last text, "42", of each inserted row.
constexpr qint64 kOper = 42;

using TRows = std::vector<QStringList>;

// A dataset of text fields holding the rows.
void fill(TStringDataset& data, const QStringList& fields, const TRows& rows) {
    data.CreateFields(fields);
    for (const QStringList& row : rows) {
        data.Append();
        // Texts are set by position, so a row must not have more entries than there are fields.
        for (int i = 0; i < row.size(); ++i)
            data.Field(i).SetAsString(row[i]);
        data.Post();
    }
}

// One insert the merge asked for: every row's field texts in field order.
struct TInsert {
    QString Table;
    QString IdField;
    TRows Rows;
    QVariant Packet;
};

// The local tables in memory: reads answer them, inserts are recorded, take the answered
// ids and become local rows, so that a second merge sees what the first inserted.
class FakeStore final : public IContactorStore {
public:
    TRows Contacts;  // Id, Mobile
    TRows Groups;    // Id, FullName, Comment
    TRows Links;     // GroupId, ContactorId, OperId
    // Id answers consumed in insert order, one per insert that names an id field; each is a
    // comma-separated list holding one id per inserted row.
    std::deque<QString> Answers;
    std::vector<TInsert> Inserts;
    // Counts every Read call; each merge reads the three local tables, so one merge adds 3.
    int Reads = 0;

    void Read(const QString& sql, TClientDataSet& rows) override {
        ++Reads;
        TStringDataset data;
        // Matches the exact SQL the merge builds for kOper; any other query fails the test and
        // answers with the dataset left unfilled.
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

    QString Insert(const QString& table, const QVariant& packet, const QString& idField) override {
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
        // Only inserts with an id field take an answer; the link insert passes an empty id field,
        // consumes nothing and returns an empty text.
        if (!idField.isEmpty()) {
            EXPECT_FALSE(Answers.empty()) << table.toStdString();
            answer = Answers.front();
            Answers.pop_front();
        }
        const QStringList ids = answer.split(u',', Qt::SkipEmptyParts);
        for (std::size_t i = 0; i < insert.Rows.size(); ++i) {
            const QStringList& row = insert.Rows[i];
            // Rows beyond the answered ids get an empty id, e.g. answer "3" for two rows gives ids
            // "3" and "".
            const QString id = i < std::size_t(ids.size()) ? ids[qsizetype(i)] : QString();
            // Inserted contact rows hold Mobile at index 3 (after FullName, NickName, Sex) and
            // group rows start with FullName, Comment; the fake rebuilds its local row shape from
            // those positions.
            if (table == u"sms_Contactor")
                Contacts.push_back({id, row[3]});
            else if (table == u"sms_ContactorGroup")
                Groups.push_back({id, row[0], row[1]});
            else
                Links.push_back(row);
        }
        return answer;
    }
};

// A downloaded copy as the service answers it.
struct TCopy {
    TStringDataset Contacts;
    TStringDataset Groups;
    TStringDataset Links;

    TCopy(const std::vector<std::pair<QString, QString>>& contacts, const TRows& groups,
          const TRows& links) {
        TRows rows;
        // Every text except Sex, Mobile and Birthday is built from the id, so an inserted row
        // shows which downloaded contact it came from, e.g. id 2 gives FullName 名2.
        for (const auto& [id, mobile] : contacts)
            rows.push_back({id, u"名"_qs + id, u"昵"_qs + id, u"女"_qs, mobile, u"0571-"_qs + id,
                            u"公司"_qs + id, u"部门"_qs + id, u"职务"_qs + id, u"1990-05-17"_qs,
                            u"备注"_qs + id});
        fill(Contacts,
             {"Id", "FullName", "NickName", "Sex", "Mobile", "Phone", "Company", "Department",
              "Duty", "Birthday", "Comment"},
             rows);
        fill(Groups, {"Id", "FullName", "Comment"}, groups);
        // Downloaded links carry no OperId; the inserted link rows gain it as a third text.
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

TEST(AddressBookMerge, NewContactsGroupsAndLinksArePointedAtTheLocalIds) {
    FakeStore store = localBook();
    // Contacts 2 and 3 are new and take ids 3 and 4 from the first answer; group 2 (VIP) is new
    // and takes 7. Contact 1 has the local mobile, and group 1 has the local group's name and
    // comment.
    store.Answers = {"3,4", "7"};
    TCopy copy({{"1", "13900000001"}, {"2", "13900000002"}, {"3", "13900000003"}},
               {{"1", "客户", ""}, {"2", "VIP", "贵宾"}},
               {{"1", "1"}, {"1", "2"}, {"2", "2"}, {"2", "3"}});
    copy.MergeInto(store);

    ASSERT_EQ(store.Inserts.size(), 3u);
    const TInsert& contacts = store.Inserts[0];
    EXPECT_EQ(contacts.Table, "sms_Contactor");
    EXPECT_EQ(contacts.IdField, "Id");
    EXPECT_EQ(contacts.Rows, (TRows{{"名2", "昵2", "女", "13900000002", "0571-2", "公司2", "部门2",
                                     "职务2", "1990-05-17", "备注2", "42"},
                                    {"名3", "昵3", "女", "13900000003", "0571-3", "公司3", "部门3",
                                     "职务3", "1990-05-17", "备注3", "42"}}));
    const TInsert& groups = store.Inserts[1];
    EXPECT_EQ(groups.Table, "sms_ContactorGroup");
    EXPECT_EQ(groups.IdField, "Id");
    EXPECT_EQ(groups.Rows, (TRows{{"VIP", "贵宾", "42"}}));
    // Traced: (1,2) becomes (1,3), (2,2) becomes (7,3) and (2,3) becomes (7,4); (1,1) already
    // exists locally and is not inserted.
    const TInsert& links = store.Inserts[2];
    EXPECT_EQ(links.Table, "sms_ContactorGroup_Link");
    EXPECT_EQ(links.IdField, "");
    // (1,1) belongs to the matched contact; the others follow the new ids.
    EXPECT_EQ(links.Rows, (TRows{{"1", "3", "42"}, {"7", "3", "42"}, {"7", "4", "42"}}));

    // The same copy again: everything matches, nothing is inserted.
    copy.MergeInto(store);
    EXPECT_EQ(store.Inserts.size(), 3u);
    // Six reads: each of the two merges reads all three local tables, even the one that inserts
    // nothing.
    EXPECT_EQ(store.Reads, 6);
}

TEST(AddressBookMerge, NewContactsKeepTheTextsTheirFieldsShow) {
    // A copy typed otherwise than texts, with Nulls, empty texts, Chinese and a surrogate pair:
    // each inserted text is what the copy's field shows, a Null an empty text.
    const QVariant date = QVariant::fromValue(EncodeDate(1990, 5, 17));
    // Fields are typed integer, largeint, memo, date and others rather than text, so the merge
    // must copy the texts these fields show rather than raw values.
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
    // No Id, and the same mobile as the first row; it is still inserted as a third row and takes
    // id 5.
    writer.AddRow({null, u"无号"_s, null, null, 13900000007LL, null, null, null, null, null, null});
    const QVariant copy = writer.Finish();

    TRows expected;
    TClientDataSet shown;
    shown.SetData(copy);
    // Expected texts come from a client dataset over the same packet: fields 1 to 10, FullName to
    // Comment with Id skipped, as AsString shows them, followed by the operator id.
    for (shown.First(); shown.RecordCount() > 0 && !shown.Eof(); shown.Next()) {
        QStringList texts;
        for (int i = 1; i <= 10; ++i)
            texts << shown.Field(i).AsString();
        expected.push_back(texts << u"42"_s);
    }
    // Birthday sits at index 8 of the expected texts (field 9 less the skipped Id) and must read
    // as DateToStr formats the date.
    ASSERT_EQ(expected[0][8], DateToStr(EncodeDate(1990, 5, 17)));

    FakeStore store;
    store.Answers = {"3,4,5"};
    TStringDataset none;
    fill(none, {"Id", "FullName", "Comment"}, {});
    // No groups and an invalid QVariant for links, so only the contact insert happens and one
    // answer is enough.
    MergeDownloadedContactors(copy, none.Data(), QVariant(), kOper, store);
    ASSERT_EQ(store.Inserts.size(), 1u);
    EXPECT_EQ(store.Inserts[0].Rows, expected);
    const TDataPacketTable inserted = DecodeDataPacket(store.Inserts[0].Packet.toByteArray());
    // Every cell of the first ten columns of each inserted row must be a valid variant, not a
    // Null.
    for (qsizetype row = 0; row < inserted.RowCount; ++row) {
        for (int col = 0; col < 10; ++col)
            EXPECT_TRUE(inserted.Cell(row, col).isValid()) << row << "," << col;
    }
}

TEST(AddressBookMerge, ContactsSharingAMobileShareTheFirstNewIdAndUnknownLinksGo) {
    FakeStore store = localBook();
    // Both copied contacts have one new mobile and are inserted as two rows answered 10 and 11.
    // The links (1,5) and (1,6) both become the single link (1,10), and the link to the unknown
    // contact 99 is dropped.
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
    // With no local rows, contacts 1 and 2 become 2 and 1, and group 1 becomes 1. Remapping in
    // place would turn link (1,1) into 2 and then back into 1; the expected (1,2),(1,1) shows each
    // link is rewritten once.
    store.Answers = {"2,1", "1"};
    TCopy copy({{"1", "13900000001"}, {"2", "13900000002"}}, {{"1", "客户", ""}},
               {{"1", "1"}, {"1", "2"}});
    copy.MergeInto(store);
    ASSERT_EQ(store.Inserts.size(), 3u);
    EXPECT_EQ(store.Inserts[2].Rows, (TRows{{"1", "2", "42"}, {"1", "1", "42"}}));
}

TEST(AddressBookMerge, AnEmptyCopyReadsButInsertsNothing) {
    FakeStore store = localBook();
    TCopy copy({}, {}, {});
    copy.MergeInto(store);
    EXPECT_TRUE(store.Inserts.empty());
    // The three local reads still happen with an empty copy.
    EXPECT_EQ(store.Reads, 3);
}

TEST(AddressBookMerge, AStoreAnsweringTooFewIdsStopsTheMerge) {
    FakeStore store;
    // One id for two new contacts: the merge throws after the contact insert, so no group or link
    // insert follows.
    store.Answers = {"3"};
    TCopy copy({{"1", "13900000001"}, {"2", "13900000002"}}, {}, {});
    EXPECT_THROW(copy.MergeInto(store), EAssertionFailed);
    EXPECT_EQ(store.Inserts.size(), 1u);
}

}  // namespace
}  // namespace yb
