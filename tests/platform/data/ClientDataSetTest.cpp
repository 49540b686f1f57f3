/*
 * Exercises TClientDataSet and the data links attached to it. Tests build packets with
 * TDataPacketWriter (mostly through numberedPacket), load them with SetData, and walk them with
 * idsInOrder; loading the decoded table with LoadTable is the reference that a packet-loaded
 * dataset must match. The tests cover opening and closing, field lookup and text conversion, own
 * versus default fields, editing with its veto hooks, bookmarks, Locate, filters and RecNo.
 * RecordingLink logs each notification a TDataLink receives, so the last tests can compare the
 * exact event sequence that each dataset operation sends.
 */
#include "platform/data/DBClient.h"

#include "platform/win/Variants.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace yb {
namespace {

// Records ids 1..n with names "r1".."rn".
QVariant numberedPacket(int n) {
    // Rows are added in id order, so record numbers equal ids until a test inserts or deletes.
    TDataPacketWriter writer({{u"Id"_s, ftInteger, 0, true}, {u"Name"_s, ftString, 20}});
    for (int i = 1; i <= n; ++i)
        writer.AddRow({i, u"r%1"_s.arg(i)});
    return writer.Finish();
}

// Starts from First and walks with Next until EOF, so it leaves the cursor on the last record with
// EOF set, and it fires scroll events; the lower-case "id" relies on case-free lookup.
QList<int> idsInOrder(TClientDataSet& ds) {
    QList<int> ids;
    ds.First();
    while (!ds.Eof()) {
        ids.append(ds.FieldByName(u"id").AsInteger());
        ds.Next();
    }
    return ids;
}

TEST(ClientDataSet, NullDataClosesAndAnEmptyPacketOpensWithoutRecords) {
    TClientDataSet ds;
    ds.SetData(numberedPacket(3));
    ASSERT_TRUE(ds.Active());
    // Both the Variant null and an invalid QVariant count as no data.
    for (const QVariant& none : {VarNull(), QVariant()}) {
        ds.SetData(numberedPacket(3));
        ds.SetData(none);
        EXPECT_FALSE(ds.Active());
        EXPECT_TRUE(VarIsNull(ds.Data()));
        EXPECT_EQ(ds.FieldCount(), 0);  // default fields go with the data
    }
    // A packet with columns but no rows still opens, with both BOF and EOF set and the column
    // names known.
    ds.SetData(numberedPacket(0));
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 0);
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Bof());
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.FieldNames(), QStringList({u"Id"_s, u"Name"_s}));
}

TEST(ClientDataSet, DataGivesBackThePacketItWasGiven) {
    TClientDataSet ds;
    const QVariant packet = numberedPacket(4);
    ds.SetData(packet);
    // Data on an untouched dataset returns exactly the bytes it was given.
    EXPECT_EQ(ds.Data().toByteArray(), packet.toByteArray());
}

TEST(ClientDataSet, DataCarriesPostedValuesOnly) {
    TClientDataSet ds;
    const QVariant packet = numberedPacket(2);
    ds.SetData(packet);
    ds.Edit();
    ds.FieldByName(u"Name").SetAsString(u"unposted"_s);
    // An edit that has not been posted is not in Data, and neither is an append before its Post.
    EXPECT_EQ(ds.Data().toByteArray(), packet.toByteArray());
    ds.Cancel();
    ds.Append();
    ds.FieldByName(u"Id").SetAsInteger(3);
    EXPECT_EQ(ds.Data().toByteArray(), packet.toByteArray());
    ds.Post();
    // After Post the appended record is included: 2 rows + 1 = 3.
    EXPECT_EQ(DecodeDataPacket(ds.Data().toByteArray()).RowCount, 3);
}

TEST(ClientDataSet, BadDataRaisesAndLeavesTheDatasetAsItWas) {
    TClientDataSet ds;
    ds.SetData(numberedPacket(2));
    ds.Next();
    // Garbage after a plausible header and a variant that is no packet both throw, and the open
    // dataset keeps its cursor on record 2.
    EXPECT_THROW(ds.SetData(QByteArray("YBDP junk")), EDataPacketError);
    EXPECT_THROW(ds.SetData(u"text"_s), EDataPacketError);
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.RecNo(), 2);
}

TEST(ClientDataSet, CursorWalksRecordsInOrderWithBofAndEofFlags) {
    TClientDataSet ds;
    ds.SetData(numberedPacket(5));
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(idsInOrder(ds), QList<int>({1, 2, 3, 4, 5}));
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.RecNo(), 5);  // Next on the last record set EOF without moving

    ds.Last();
    EXPECT_TRUE(ds.Eof());
    // MoveBy returns the distance actually moved: from 5, back 3 to record 2; asked for 5 more,
    // only 1 is possible before BOF; then 4 forward to 5 before EOF.
    EXPECT_EQ(ds.MoveBy(-3), -3);
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(ds.MoveBy(-5), -1);
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.MoveBy(10), 4);
    EXPECT_TRUE(ds.Eof());

    ds.SetRecNo(3);
    EXPECT_EQ(ds.FieldByName(u"Name").AsString(), u"r3");
    EXPECT_FALSE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
    // A record number past the end lands on the last record.
    ds.SetRecNo(99);
    EXPECT_EQ(ds.RecNo(), 5);
}

TEST(ClientDataSet, FieldLookupIgnoresCase) {
    TClientDataSet ds;
    ds.FieldDefs().Add(u"SpCode"_s, ftString, 10);
    ds.CreateDataSet();
    // Every spelling returns the same field object, which keeps the name it was defined with.
    EXPECT_EQ(&ds.FieldByName(u"SPCode"), &ds.FieldByName(u"spcode"));
    EXPECT_EQ(ds.FieldByName(u"SPCODE").FieldName(), u"SpCode");
    EXPECT_EQ(ds.FindField(u"Other"), nullptr);
    EXPECT_THROW(ds.AddField({u"spcode"_s, ftInteger}), EDatabaseError);  // open

    TClientDataSet twice;
    twice.FieldDefs().Add(u"A"_s, ftString, 5);
    twice.FieldDefs().Add(u"a"_s, ftInteger);
    // Definitions that differ only in case collide, so creation fails and the dataset stays
    // closed.
    EXPECT_THROW(twice.CreateDataSet(), EDatabaseError);
    EXPECT_FALSE(twice.Active());
    try {
        ds.FieldByName(u"Other");
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        // The message names the field as it was asked for.
        EXPECT_EQ(e.Message(), u"Field 'Other' not found");
    }
}

TEST(ClientDataSet, FieldTextsFollowTheRuntimeRules) {
    struct Case {
        TFieldType type;
        QVariant value;
        QString text;
    };
    // A date-time with zero time prints as a date only; 0.1 + 0.2 prints as 0.3; 1e20 uses E
    // notation without a plus sign; null prints as empty text.
    const Case cases[] = {
        {ftBoolean, true, u"True"_s},
        {ftBoolean, false, u"False"_s},
        {ftDateTime, QVariant::fromValue(EncodeDateTime(2008, 5, 17, 0, 0, 0)), u"2008-05-17"_s},
        {ftDateTime, QVariant::fromValue(EncodeDateTime(2008, 5, 17, 9, 3, 7)),
         u"2008-05-17 09:03:07"_s},
        {ftDate, QVariant::fromValue(EncodeDateTime(2008, 5, 17, 9, 3, 7)), u"2008-05-17"_s},
        {ftTime, QVariant::fromValue(EncodeTime(9, 3, 7)), u"09:03:07"_s},
        {ftFloat, 0.1 + 0.2, u"0.3"_s},
        {ftCurrency, 1e20 + 0.0, u"1E20"_s},
        {ftInteger, -42, u"-42"_s},
        {ftLargeint, QVariant::fromValue<qlonglong>(1LL << 40), u"1099511627776"_s},
        {ftString, u"短信"_s, u"短信"_s},
        {ftInteger, VarNull(), QString()},
    };
    for (const Case& c : cases) {
        // Labels each case with its type name and text in failure output.
        SCOPED_TRACE(FieldTypeName(c.type).toStdString() + " " + c.text.toStdString());
        TClientDataSet ds;
        // Only text types get a size.
        ds.FieldDefs().Add(u"V"_s, c.type, IsTextFieldType(c.type) ? 20 : 0);
        ds.CreateDataSet();
        ds.Append();
        ds.FieldByName(u"V").SetValue(c.value);
        ds.Post();
        TField& field = ds.FieldByName(u"V");
        EXPECT_EQ(field.AsString(), c.text);
        EXPECT_EQ(field.DisplayText(), c.text);
        EXPECT_EQ(field.Text(), c.text);
        EXPECT_EQ(field.IsNull(), VarIsNull(c.value));
        // The text reads back to the same value.
        ds.Edit();
        // Each text parses back to the same value, so writing it and posting again keeps the text
        // unchanged.
        field.SetAsString(c.text);
        ds.Post();
        EXPECT_EQ(field.AsString(), c.text);
    }
}

TEST(ClientDataSet, TextConversionsRefuseWhatIsNoValue) {
    TClientDataSet ds;
    ds.FieldDefs().Add(u"I"_s, ftInteger);
    ds.FieldDefs().Add(u"B"_s, ftBoolean);
    ds.FieldDefs().Add(u"D"_s, ftDateTime);
    ds.FieldDefs().Add(u"W"_s, ftWord);
    ds.CreateDataSet();
    ds.Append();
    // Trailing letters, a word that is not a boolean, month 13 and a negative value for a word
    // field are all refused with EConvertError.
    EXPECT_THROW(ds.FieldByName(u"I").SetAsString(u"12a"_s), EConvertError);
    EXPECT_THROW(ds.FieldByName(u"B").SetAsString(u"yes"_s), EConvertError);
    EXPECT_THROW(ds.FieldByName(u"D").SetAsString(u"2008-13-01"_s), EConvertError);
    EXPECT_THROW(ds.FieldByName(u"W").SetAsInteger(-1), EConvertError);
    // An empty text sets an integer field to null, not to zero.
    ds.FieldByName(u"I").SetAsString(u""_s);
    EXPECT_TRUE(ds.FieldByName(u"I").IsNull());
}

TEST(ClientDataSet, GetAndSetTextHandlersTakeOver) {
    TClientDataSet ds;
    ds.SetData(numberedPacket(1));
    TField& name = ds.FieldByName(u"Name");
    // The flag decides the form: DisplayText calls with true and gets <r1>, Text calls with false
    // and gets [r1].
    name.OnGetText = [](TField& f, QString& text, bool display) {
        text = (display ? u"<%1>"_s : u"[%1]"_s).arg(f.AsString());
    };
    // SetText goes through OnSetText, which upper-cases the text before storing it.
    name.OnSetText = [](TField& f, const QString& text) { f.SetAsString(text.toUpper()); };
    EXPECT_EQ(name.DisplayText(), u"<r1>");
    EXPECT_EQ(name.Text(), u"[r1]");
    ds.Edit();
    name.SetText(u"abc"_s);
    EXPECT_EQ(name.AsString(), u"ABC");
}

TEST(ClientDataSet, FieldsRefuseWritesOutsideEditingAndWhenReadOnly) {
    TClientDataSet ds;
    ds.SetData(numberedPacket(1));
    // In browse state writes are refused; in Edit, a read-only field still refuses and keeps its
    // value.
    EXPECT_THROW(ds.FieldByName(u"Name").SetAsString(u"x"_s), EDatabaseError);
    ds.FieldByName(u"Name").SetReadOnly(true);
    ds.Edit();
    EXPECT_THROW(ds.FieldByName(u"Name").SetAsString(u"x"_s), EDatabaseError);
    EXPECT_EQ(ds.FieldByName(u"Name").AsString(), u"r1");
}

TEST(ClientDataSet, DefaultFieldsExpireOnCloseAndFieldsOfAGoneDatasetRefuseAccess) {
    std::weak_ptr<TField> handle;
    std::shared_ptr<TField> held;
    {
        TClientDataSet ds;
        ds.SetData(numberedPacket(2));
        // Handle gives a weak pointer, which expires when Close drops the default fields.
        handle = ds.FieldByName(u"Name").Handle();
        ASSERT_FALSE(handle.expired());
        ds.Close();
        EXPECT_TRUE(handle.expired());

        // A field added by the test belongs to the dataset and outlives Close.
        ds.AddField({u"Kept"_s, ftString, 10});
        ds.CreateDataSet();
        handle = ds.FieldByName(u"Kept").Handle();
        ds.Close();
        EXPECT_FALSE(handle.expired());  // fields of its own stay across Close
        held = handle.lock();
    }
    // Once the dataset is destroyed the field is detached and refuses access with EDatabaseError.
    EXPECT_EQ(held->DataSet(), nullptr);
    EXPECT_THROW(held->AsString(), EDatabaseError);
}

TEST(ClientDataSet, OwnFieldsTakeTheirColumnsFromThePacket) {
    TClientDataSet ds;
    // Own fields match packet columns by name without case; a calculated field needs no column and
    // stays null.
    ds.AddField({u"name"_s, ftString, 20});
    ds.AddField({u"Calc"_s, ftInteger}, fkCalculated);
    ds.SetData(numberedPacket(2));
    ASSERT_EQ(ds.FieldCount(), 2);
    EXPECT_EQ(ds.Field(0).AsString(), u"r1");
    EXPECT_TRUE(ds.Field(1).IsNull());
    ds.Close();

    TClientDataSet wrong;
    wrong.AddField({u"Missing"_s, ftString, 20});
    // An own field that the packet lacks fails SetData, and so does one whose type differs from
    // its column (Id as a string here).
    EXPECT_THROW(wrong.SetData(numberedPacket(1)), EDatabaseError);
    TClientDataSet mismatch;
    mismatch.AddField({u"Id"_s, ftString, 20});
    EXPECT_THROW(mismatch.SetData(numberedPacket(1)), EDatabaseError);
}

// A packet's records are read from it until they change: a dataset opened with SetData
// behaves as one opened with the decoded table through every change, made before or after
// its rows were read.
TEST(ClientDataSet, RecordsReadLaterBehaveAsRecordsDecodedAtOnce) {
    // Every dataset loads these same packet bytes, so the lazy and the decoded start are equal.
    const QVariant packet = numberedPacket(6);
    struct Step {
        const char* name;
        std::function<void(TClientDataSet&)> run;
    };
    const Step steps[] = {
        {"insert before reading",
         [](TClientDataSet& ds) {
             // Inserts at record 3 before any row has been read.
             ds.SetRecNo(3);
             ds.Insert();
             ds.FieldByName(u"Id").SetAsInteger(9);
             ds.FieldByName(u"Name").SetAsString(u"new"_s);
             ds.Post();
         }},
        {"delete an unread record",
         [](TClientDataSet& ds) {
             // Record 5 is deleted while it is still unread.
             ds.SetRecNo(5);
             ds.Delete();
         }},
        {"edit then cancel",
         [](TClientDataSet& ds) {
             ds.Last();
             ds.Edit();
             ds.FieldByName(u"Name").SetAsString(u"gone"_s);
             ds.Cancel();
         }},
        {"edit and post",
         [](TClientDataSet& ds) {
             ds.First();
             ds.Edit();
             ds.FieldByName(u"Name").SetAsString(u"kept"_s);
             ds.Post();
         }},
        {"append and cancel",
         [](TClientDataSet& ds) {
             ds.Append();
             ds.Cancel();
         }},
        {"filter",
         [](TClientDataSet& ds) {
             ds.SetFilter(u"Id > 2"_s);
             ds.SetFiltered(true);
         }},
        {"locate", [](TClientDataSet& ds) { ds.Locate(u"Name", u"r4"_s); }},
    };
    // Each step alone on fresh datasets, then all of them in order on one pair.
    const auto same = [](TClientDataSet& lazy, TClientDataSet& decoded) {
        EXPECT_EQ(lazy.RecNo(), decoded.RecNo());
        EXPECT_EQ(lazy.RecordCount(), decoded.RecordCount());
        EXPECT_EQ(idsInOrder(lazy), idsInOrder(decoded));
        EXPECT_EQ(lazy.Data().toByteArray(), decoded.Data().toByteArray());
    };
    // Own fields in another order than the packet's, and one that is not in it.
    const auto open = [&](TClientDataSet& ds, bool lazy) {
        ds.AddField({u"Name"_s, ftString, 20});
        ds.AddField({u"Id"_s, ftInteger, 0, true});
        ds.AddField({u"Calc"_s, ftInteger}, fkCalculated);
        if (lazy) {
            ds.SetData(packet);
        } else {
            // The reference decodes the whole packet before loading it.
            ds.LoadTable(DecodeDataPacket(packet.toByteArray()));
        }
    };
    TClientDataSet allLazy;
    TClientDataSet allDecoded;
    open(allLazy, true);
    open(allDecoded, false);
    // Each step runs once on a fresh pair and once on the pair that has gathered every earlier
    // step.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        TClientDataSet lazy;
        TClientDataSet decoded;
        open(lazy, true);
        open(decoded, false);
        step.run(lazy);
        step.run(decoded);
        same(lazy, decoded);
        step.run(allLazy);
        step.run(allDecoded);
        same(allLazy, allDecoded);
        // The calculated field stays null through every step.
        EXPECT_TRUE(allLazy.FieldByName(u"Calc").IsNull());
    }
}

TEST(ClientDataSet, RecordsAddedAfterTheLastUnreadOneWentAreKept) {
    TClientDataSet ds;
    ds.SetData(numberedPacket(2));
    // Deletes record 2 while unread; reading record 1 afterwards must not bring it back.
    ds.Last();
    ds.Delete();  // unread
    ds.First();
    EXPECT_EQ(ds.FieldByName(u"Name").AsString(), u"r1");  // the last unread row is read
    ds.Append();
    ds.FieldByName(u"Id").SetAsInteger(7);
    ds.Post();
    ds.First();
    ds.Delete();
    // Only the appended record is left after record 1 goes, so the append survived the earlier
    // deletion of an unread row.
    EXPECT_EQ(idsInOrder(ds), QList<int>({7}));

    // Reloading replaces all the records.
    ds.SetData(numberedPacket(1));
    ds.Delete();  // the only row, unread
    EXPECT_TRUE(ds.IsEmpty());
    ds.Append();
    ds.FieldByName(u"Id").SetAsInteger(8);
    ds.Post();
    EXPECT_EQ(idsInOrder(ds), QList<int>({8}));
    // A new record's string field that was never set reads as empty text.
    EXPECT_EQ(ds.FieldByName(u"Name").AsString(), u"");
}

TEST(ClientDataSet, ReservedRoomChangesNothingVisibleAndTakesTheAppends) {
    TClientDataSet closed;
    // Reserving on a closed dataset is allowed and does not open it.
    closed.ReserveRecords(10);
    EXPECT_FALSE(closed.Active());

    TClientDataSet ds;
    ds.SetData(numberedPacket(3));  // the rows wait in the packet
    ds.SetRecNo(2);
    const TBookmark second = ds.GetBookmark();
    // Reserving room for 1000 leaves count, position, bookmark and order unchanged while the rows
    // are still unread.
    ds.ReserveRecords(1000);
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_TRUE(ds.BookmarkValid(second));
    EXPECT_EQ(idsInOrder(ds), QList<int>({1, 2, 3}));
    for (int id = 4; id <= 1000; ++id) {
        ds.Append();
        ds.FieldByName(u"Id").SetAsInteger(id);
        ds.FieldByName(u"Name").SetAsString(u"r%1"_s.arg(id));
        ds.Post();
    }
    ds.ReserveRecords(10);  // less than there is: nothing changes
    ASSERT_EQ(ds.RecordCount(), 1000);
    ds.GotoBookmark(second);
    EXPECT_EQ(ds.FieldByName(u"Name").AsString(), u"r2"_s);
    int id = 0;
    bool inOrder = true;
    // Walks all 1000 records checking ids 1 to 1000 in order with matching names; id ends equal to
    // the count.
    for (ds.First(); !ds.Eof(); ds.Next())
        inOrder = inOrder && ds.FieldByName(u"Id").AsInteger() == ++id &&
                  ds.FieldByName(u"Name").AsString() == u"r%1"_s.arg(id);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(id, 1000);
}

TEST(ClientDataSet, PostChecksRequiredFieldsAndNumbersAutoIncrements) {
    TClientDataSet ds;
    ds.FieldDefs().Add(u"No"_s, ftAutoInc);
    ds.FieldDefs().Add(u"Name"_s, ftString, 10, true);
    ds.CreateDataSet();
    ds.Append();
    // The required Name is missing, so Post throws and the insert stays open to be finished.
    EXPECT_THROW(ds.Post(), EDatabaseError);
    EXPECT_EQ(ds.State(), dsInsert);
    ds.FieldByName(u"Name").SetAsString(u"a"_s);
    ds.Post();
    ds.Append();
    ds.FieldByName(u"Name").SetAsString(u"b"_s);
    ds.Post();
    // AutoInc numbers from 1, so the second record gets 2.
    EXPECT_EQ(ds.FieldByName(u"No").AsInteger(), 2);
}

TEST(ClientDataSet, InsertAppendAndCancel) {
    TClientDataSet ds;
    ds.SetData(numberedPacket(5));
    ds.SetRecNo(3);
    ds.Insert();
    EXPECT_EQ(ds.State(), dsInsert);
    // Insert takes the place of the current record, so RecNo stays 3.
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_FALSE(ds.Eof());
    EXPECT_TRUE(ds.FieldByName(u"Id").IsNull());
    ds.Cancel();
    EXPECT_EQ(ds.RecordCount(), 5);
    EXPECT_EQ(ds.FieldByName(u"Id").AsInteger(), 3);  // back on the record it stood on

    ds.Append();
    // Append puts the cursor at EOF.
    EXPECT_TRUE(ds.Eof());
    ds.Cancel();
    EXPECT_EQ(idsInOrder(ds), QList<int>({1, 2, 3, 4, 5}));

    ds.Append();
    ds.FieldByName(u"Id").SetAsInteger(6);
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 6);
    EXPECT_EQ(idsInOrder(ds), QList<int>({1, 2, 3, 4, 5, 6}));

    ds.SetRecNo(2);
    ds.Insert();
    ds.FieldByName(u"Id").SetAsInteger(10);
    ds.Post();
    // After Post the new record holds position 2, and the old record 2 moves to 3.
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_EQ(idsInOrder(ds), QList<int>({1, 10, 2, 3, 4, 5, 6}));
}

TEST(ClientDataSet, EditOnAnEmptyDatasetInserts) {
    TClientDataSet ds;
    ds.SetData(numberedPacket(0));
    // Edit with no records turns into an insert.
    ds.Edit();
    EXPECT_EQ(ds.State(), dsInsert);
}

TEST(ClientDataSet, MovingWhileEditingPostsWhenModifiedElseCancels) {
    TClientDataSet ds;
    ds.SetData(numberedPacket(3));
    ds.Edit();
    ds.FieldByName(u"Name").SetAsString(u"changed"_s);
    // Moving away from a modified record posts it.
    ds.Next();
    EXPECT_EQ(ds.State(), dsBrowse);
    ds.First();
    EXPECT_EQ(ds.FieldByName(u"Name").AsString(), u"changed");

    ds.Edit();
    // An unmodified edit is cancelled by the move.
    ds.Next();
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_FALSE(ds.Modified());

    ds.Insert();  // unmodified: the move drops it, then moves on from record 2
    ds.Next();
    EXPECT_EQ(ds.RecordCount(), 3);
    // The dropped insert leaves 3 records, and the move from record 2 reaches record 3.
    EXPECT_EQ(ds.RecNo(), 3);

    ds.Edit();
    ds.FieldByName(u"Name").SetAsString(u"dropped"_s);
    ds.Cancel();
    // Cancel restores the stored value.
    EXPECT_EQ(ds.FieldByName(u"Name").AsString(), u"r3");
}

TEST(ClientDataSet, DeleteMovesToTheNextOrThePreviousRecord) {
    TClientDataSet ds;
    ds.SetData(numberedPacket(3));
    ds.SetRecNo(2);
    // Deleting record 2 moves to the next record (id 3); deleting that last record then moves back
    // to the previous one (id 1).
    ds.Delete();
    EXPECT_EQ(ds.FieldByName(u"Id").AsInteger(), 3);
    ds.Delete();
    EXPECT_EQ(ds.FieldByName(u"Id").AsInteger(), 1);
    ds.Delete();
    EXPECT_TRUE(ds.IsEmpty());
    EXPECT_TRUE(ds.Eof());
    // Delete on an empty dataset throws.
    EXPECT_THROW(ds.Delete(), EDatabaseError);
}

TEST(ClientDataSet, BeforeScrollAbortKeepsTheCursor) {
    TClientDataSet ds;
    ds.SetData(numberedPacket(5));
    ds.SetRecNo(2);
    int afterScrolls = 0;
    ds.AfterScroll = [&](TDataSet&) { ++afterScrolls; };
    // An Abort in BeforeScroll vetoes every kind of move listed below.
    ds.BeforeScroll = [](TDataSet&) { Abort(); };
    const std::function<void()> moves[] = {[&] { ds.Next(); },      [&] { ds.Prior(); },
                                           [&] { ds.First(); },     [&] { ds.Last(); },
                                           [&] { ds.SetRecNo(4); }, [&] { ds.Locate(u"Id", 5); },
                                           [&] { ds.MoveBy(2); }};
    for (const auto& move : moves) {
        EXPECT_THROW(move(), EAbort);
        // After each vetoed move the cursor is still on record 2, and AfterScroll never fires.
        EXPECT_EQ(ds.RecNo(), 2);
    }
    EXPECT_EQ(afterScrolls, 0);
    ds.BeforeScroll = nullptr;
    ds.Next();
    // Once the hook is removed, a move fires AfterScroll once.
    EXPECT_EQ(afterScrolls, 1);
}

TEST(ClientDataSet, BeforeInsertAndBeforeDeleteVeto) {
    TClientDataSet ds;
    ds.SetData(numberedPacket(2));
    ds.BeforeInsert = [](TDataSet&) { Abort(); };
    ds.BeforeDelete = [](TDataSet&) { Abort(); };
    EXPECT_THROW(ds.Insert(), EAbort);
    EXPECT_THROW(ds.Append(), EAbort);
    EXPECT_THROW(ds.Delete(), EAbort);
    // The vetoed inserts leave browse state, and the vetoed delete leaves both records.
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 2);
    EXPECT_EQ(ds.RecNo(), 1);
}

TEST(ClientDataSet, BookmarksCompareInDatasetOrderAndDieWithTheirRecord) {
    TClientDataSet ds;
    ds.SetData(numberedPacket(4));
    ds.SetRecNo(3);
    const TBookmark third = ds.GetBookmark();
    ds.First();
    const TBookmark first = ds.GetBookmark();
    ds.SetRecNo(2);
    ds.Insert();  // before record 2: the new one sorts between 1 and 2
    ds.FieldByName(u"Id").SetAsInteger(9);
    ds.Post();
    const TBookmark inserted = ds.GetBookmark();
    ds.Last();
    const TBookmark last = ds.GetBookmark();

    const std::vector<TBookmark> ordered = {first, inserted, third, last};
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        for (std::size_t j = 0; j < ordered.size(); ++j) {
            // Each pair must compare as -1, 0 or 1 strictly by dataset order, including the
            // inserted record between first and third.
            EXPECT_EQ(ds.CompareBookmarks(ordered[i], ordered[j]), i < j ? -1 : (i > j ? 1 : 0))
                << i << "," << j;
        }
    }
    ds.GotoBookmark(third);
    EXPECT_EQ(ds.FieldByName(u"Id").AsInteger(), 3);
    for (const TBookmark& b : ordered)
        EXPECT_EQ(ds.AtBookmark(b), b == third);
    EXPECT_FALSE(ds.AtBookmark(TBookmark()));
    EXPECT_FALSE(ds.AtBookmark(third + '\0')) << "not a bookmark of this dataset";
    ds.Append();
    EXPECT_FALSE(ds.AtBookmark(third)) << "the record being inserted has none";
    ds.Cancel();
    ds.GotoBookmark(third);
    ds.Delete();
    // Deleting a record invalidates only its own bookmark.
    EXPECT_FALSE(ds.BookmarkValid(third));
    EXPECT_TRUE(ds.BookmarkValid(last));
    EXPECT_THROW(ds.GotoBookmark(third), EDatabaseError);
    // An empty bookmark sorts before any valid one.
    EXPECT_EQ(ds.CompareBookmarks(TBookmark(), first), -1);

    ds.SetData(numberedPacket(4));  // reloaded data: old bookmarks are gone
    EXPECT_FALSE(ds.BookmarkValid(first));
}

TEST(ClientDataSet, LocateFindsByOneOrSeveralFields) {
    TClientDataSet ds;
    ds.SetData(numberedPacket(5));
    // loCaseInsensitive lets R4 match r4 and moves there; without it the search fails and the
    // cursor stays.
    EXPECT_TRUE(ds.Locate(u"name", u"R4"_s, loCaseInsensitive));
    EXPECT_EQ(ds.RecNo(), 4);
    EXPECT_FALSE(ds.Locate(u"Name", u"R4"_s));
    EXPECT_EQ(ds.RecNo(), 4);
    // A text value is converted to the field's type before comparing.
    EXPECT_TRUE(ds.Locate(u"Id", u"2"_s));
    EXPECT_EQ(ds.RecNo(), 2);
    // Field names separated by semicolons take a list of values, and all of them must match.
    EXPECT_TRUE(ds.Locate(u"Id;Name", QVariantList{5, u"r5"_s}));
    EXPECT_EQ(ds.RecNo(), 5);
    EXPECT_FALSE(ds.Locate(u"Id;Name", QVariantList{5, u"r4"_s}));
    // loPartialKey matches prefixes and stops at the first hit, record 1.
    EXPECT_TRUE(ds.Locate(u"Name", u"r"_s, loPartialKey));
    EXPECT_EQ(ds.RecNo(), 1);
    // A text that is not a number finds nothing instead of throwing.
    EXPECT_FALSE(ds.Locate(u"Id", u"abc"_s));
}

TEST(ClientDataSet, FilterHookHidesRecords) {
    TClientDataSet ds;
    ds.SetData(numberedPacket(6));
    ds.OnFilterRecord = [](TDataSet& d, bool& accept) {
        accept = d.FieldByName(u"Id").AsInteger() % 2 == 0;
    };
    ds.SetFiltered(true);
    // RecordCount and RecNo count only accepted records, so record 2 of the filtered view is id 4.
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(idsInOrder(ds), QList<int>({2, 4, 6}));
    ds.SetRecNo(2);
    EXPECT_EQ(ds.FieldByName(u"Id").AsInteger(), 4);
    // Locate does not find hidden records.
    EXPECT_FALSE(ds.Locate(u"Id", 3));
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 6);

    ds.SetFilter(u"Id > 2"_s);
    ds.SetFiltered(true);
    EXPECT_EQ(idsInOrder(ds), QList<int>({4, 6})) << "the text and the hook both decide";
    ds.OnFilterRecord = nullptr;
    // Changing the text while filtered applies it at once; with text and hook both cleared, all
    // six records show.
    ds.SetFilter(QString());
    EXPECT_EQ(ds.RecordCount(), 6);
}

TEST(ClientDataSet, FilterTextsSelectRecords) {
    TDataPacketWriter writer({{u"Id"_s, ftInteger, 0},
                              {u"Name"_s, ftString, 20},
                              {u"Day"_s, ftDate, 0},
                              {u"Ok"_s, ftBoolean, 0}});
    writer.AddRow({1, u"O'Brien"_s, QVariant::fromValue(EncodeDate(2024, 1, 5)), true});
    writer.AddRow({2, u"apple"_s, QVariant::fromValue(EncodeDate(2024, 2, 5)), false});
    writer.AddRow({3, u"Apricot"_s, QVariant::fromValue(EncodeDate(2024, 3, 5)), true});
    writer.AddRow({4, VarNull(), VarNull(), VarNull()});
    TClientDataSet ds;
    ds.SetData(writer.Finish());
    ds.SetFiltered(true);
    struct Case {
        const char16_t* filter;
        QList<int> ids;
    };
    // LIKE uses % and _, a doubled quote stands for one quote, dates compare with quoted ISO text,
    // and a null Day or Ok fails its comparison.
    const Case cases[] = {
        {u"(Id = 2)", {2}},
        {u"(Id >= 2) AND (Id < 4)", {2, 3}},
        {u"Id <= 1 OR Id > 3", {1, 4}},
        {u"NOT ((Id = 1) OR (Id = 2))", {3, 4}},
        {u"Name = 'O''Brien'", {1}},
        {u"Name LIKE 'ap%'", {2}},
        {u"Name LIKE '_pri%'", {3}},
        {u"Name NOT LIKE 'ap%'", {1, 3, 4}},  // Null matches no mask
        {u"Id BETWEEN 2 AND 3", {2, 3}},
        {u"Id NOT BETWEEN 2 AND 3", {1, 4}},
        {u"Id IN (1, 3, 9)", {1, 3}},
        {u"Id NOT IN (1, 3)", {2, 4}},
        {u"Name = NULL", {4}},
        {u"Name <> NULL", {1, 2, 3}},
        {u"Day >= '2024-02-01'", {2, 3}},
        {u"Ok = True", {1, 3}},
        {u"Id > 1.5", {2, 3, 4}},
    };
    for (const Case& c : cases) {
        ds.SetFilter(QString::fromUtf16(c.filter));
        EXPECT_EQ(idsInOrder(ds), c.ids) << QString::fromUtf16(c.filter).toStdString();
    }
    // LIKE is case sensitive by default; foCaseInsensitive lets 'A%' match apple too.
    ds.SetFilter(u"Name LIKE 'A%'"_s);
    EXPECT_EQ(idsInOrder(ds), QList<int>({3}));
    ds.SetFilterOptions(foCaseInsensitive);
    EXPECT_EQ(idsInOrder(ds), QList<int>({2, 3}));

    // A text that doesn't parse names the place and changes nothing.
    try {
        ds.SetFilter(u"Id = = 2"_s);
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError& e) {
        // The second = is the sixth character of the text, and the message reports that place.
        EXPECT_TRUE(e.Message().contains(u"position 6"_s)) << e.Message().toStdString();
    }
    // The rejected text leaves the old filter and its result in place.
    EXPECT_EQ(ds.Filter(), u"Name LIKE 'A%'"_s);
    EXPECT_EQ(idsInOrder(ds), QList<int>({2, 3}));
    // An unclosed parenthesis and an unterminated string are rejected as well.
    EXPECT_THROW(ds.SetFilter(u"(Id = 1"_s), EDatabaseError);
    EXPECT_THROW(ds.SetFilter(u"Name = 'x"_s), EDatabaseError);
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 4);
    // Unfiltered, the text is only kept; it is read when filtering starts.
    ds.SetFilter(u"Id ="_s);
    // The bad text is reported only when filtering is switched on, and filtering then stays off.
    EXPECT_THROW(ds.SetFiltered(true), EDatabaseError);
    EXPECT_FALSE(ds.Filtered());
    EXPECT_EQ(ds.RecordCount(), 4);
}

TEST(ClientDataSet, RecNoGoesStraightToTheRecordAndHonoursTheFilter) {
    TClientDataSet ds;
    ds.SetData(numberedPacket(6));
    int scrolls = 0;
    ds.AfterScroll = [&](TDataSet&) { ++scrolls; };
    ds.SetRecNo(4);
    EXPECT_EQ(ds.FieldByName(u"Id").AsInteger(), 4);
    // SetRecNo moves straight to the record, with one AfterScroll per real move.
    EXPECT_EQ(scrolls, 1);
    ds.SetRecNo(4);
    EXPECT_EQ(scrolls, 1) << "already there";
    ds.OnFilterRecord = [](TDataSet& d, bool& accept) {
        accept = d.FieldByName(u"Id").AsInteger() > 3;
    };
    ds.SetFiltered(true);
    ds.SetRecNo(2);
    // With ids 1 to 3 hidden, record number 2 is id 5.
    EXPECT_EQ(ds.FieldByName(u"Id").AsInteger(), 5);
}

class ForwardOnly : public TClientDataSet {
public:
    bool IsUniDirectional() const override { return true; }
};

TEST(ClientDataSet, FieldOriginDirectionAndMoneyAttributes) {
    TClientDataSet ds;
    EXPECT_FALSE(ds.IsUniDirectional());
    EXPECT_TRUE(ForwardOnly().IsUniDirectional());
    ds.SetData(numberedPacket(1));
    // Fields created from the packet count as default fields.
    EXPECT_TRUE(ds.DefaultFields());

    TClientDataSet own;
    own.AddField({u"Fee"_s, ftCurrency});
    own.AddField({u"Rate"_s, ftFloat});
    own.CreateDataSet();
    EXPECT_FALSE(own.DefaultFields());
    // Only the currency-typed field reports Currency, and edit masks start empty.
    EXPECT_TRUE(own.FieldByName(u"Fee").Currency());
    EXPECT_FALSE(own.FieldByName(u"Rate").Currency());
    EXPECT_TRUE(own.FieldByName(u"Rate").EditMask().isEmpty());
}

TEST(ClientDataSet, EmptyDataSetKeepsFieldsAndStaysOpen) {
    TClientDataSet ds;
    ds.SetData(numberedPacket(3));
    ds.EmptyDataSet();
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 0);
    // The records go, while the fields and the open state stay.
    EXPECT_EQ(ds.FieldCount(), 2);
}

// ---------------------------------------------------------------------------------------
// Data links

class RecordingLink : public TDataLink {
public:
    // Each notification appends one entry, in the order it arrives.
    QStringList events;

protected:
    void ActiveChanged() override { events << u"active"_s; }
    void DataSetChanged() override { events << u"changed"_s; }
    void DataSetScrolled(int distance) override { events << u"scrolled(%1)"_s.arg(distance); }
    void EditingChanged() override { events << u"editing"_s; }
    void LayoutChanged() override { events << u"layout"_s; }
    void RecordChanged(TField* field) override {
        events << u"record(%1)"_s.arg(field ? field->FieldName() : u"-"_s);
    }
    void UpdateData() override { events << u"update"_s; }
    void DataEvent(TDataEvent event, const TDataEventInfo& info) override {
        // Records the distance sent with the disabled-state change, then passes the event to the
        // base class as usual.
        if (event == deDisabledStateChange) events << u"disabled(%1)"_s.arg(info.Distance);
        TDataLink::DataEvent(event, info);
    }
};

TEST(DataLink, SeesTheDocumentedEvents) {
    TClientDataSet ds;
    TDataSource source(&ds);
    RecordingLink link;
    link.SetDataSource(&source);
    struct Step {
        const char* action;
        std::function<void()> run;
        QStringList expected;
    };
    // Moves of one or two records send scrolled with the distance; First, Last, RecNo and Locate
    // send changed; Prior at BOF sends nothing.
    const Step steps[] = {
        {"open", [&] { ds.SetData(numberedPacket(5)); }, {u"active"_s}},
        {"next", [&] { ds.Next(); }, {u"scrolled(1)"_s}},
        {"moveby", [&] { ds.MoveBy(2); }, {u"scrolled(2)"_s}},
        {"prior", [&] { ds.Prior(); }, {u"scrolled(-1)"_s}},
        {"first", [&] { ds.First(); }, {u"changed"_s}},
        {"prior at bof", [&] { ds.Prior(); }, {}},
        {"last", [&] { ds.Last(); }, {u"changed"_s}},
        {"recno", [&] { ds.SetRecNo(2); }, {u"changed"_s}},
        {"locate", [&] { ds.Locate(u"Id", 4); }, {u"changed"_s}},
        {"edit", [&] { ds.Edit(); }, {u"editing"_s}},
        {"set field", [&] { ds.FieldByName(u"Name").SetAsString(u"x"_s); }, {u"record(Name)"_s}},
        {"post", [&] { ds.Post(); }, {u"update"_s, u"editing"_s, u"changed"_s}},
        {"insert", [&] { ds.Insert(); }, {u"editing"_s, u"changed"_s}},
        {"cancel", [&] { ds.Cancel(); }, {u"editing"_s, u"changed"_s}},
        {"append", [&] { ds.Append(); }, {u"editing"_s, u"changed"_s}},
        {"cancel append", [&] { ds.Cancel(); }, {u"editing"_s, u"changed"_s}},
        {"update record",
         [&] {
             ds.Edit();
             link.events.clear();
             // UpdateRecord sends update, and the Cancel after it adds editing and changed.
             ds.UpdateRecord();
             ds.Cancel();
         },
         {u"update"_s, u"editing"_s, u"changed"_s}},
        {"delete", [&] { ds.Delete(); }, {u"changed"_s}},
        {"layout", [&] { ds.FieldByName(u"Id").SetVisible(false); }, {u"layout"_s}},
        {"edit mask", [&] { ds.FieldByName(u"Name").SetEditMask(u"999"_s); }, {u"layout"_s}},
        {"currency", [&] { ds.FieldByName(u"Id").SetCurrency(true); }, {u"layout"_s}},
        {"same currency", [&] { ds.FieldByName(u"Id").SetCurrency(true); }, {}},
        {"close", [&] { ds.Close(); }, {u"active"_s}},
        {"reopen", [&] { ds.SetData(numberedPacket(2)); }, {u"active"_s}},
        {"close while editing",
         [&] {
             ds.Edit();
             link.events.clear();
             // Closing while editing reports active before editing.
             ds.Close();
         },
         {u"active"_s, u"editing"_s}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.action);
        link.events.clear();
        step.run();
        EXPECT_EQ(link.events, step.expected);
    }
}

TEST(DataLink, NestedDisableControlsHoldsEverythingBack) {
    TClientDataSet ds;
    TDataSource source(&ds);
    RecordingLink link;
    link.SetDataSource(&source);
    ds.SetData(numberedPacket(5));
    link.events.clear();

    // Disabled twice, so the first EnableControls only lowers the count and nothing is sent.
    ds.DisableControls();
    ds.DisableControls();
    ds.Next();
    ds.Edit();
    ds.FieldByName(u"Name").SetAsString(u"x"_s);
    ds.Post();
    ds.Last();
    ds.EnableControls();
    EXPECT_TRUE(link.events.isEmpty()) << link.events.join(u' ').toStdString();
    EXPECT_TRUE(ds.ControlsDisabled());
    ds.EnableControls();
    // Everything held back collapses into one disabled-state event with distance 0, followed by
    // one changed.
    EXPECT_EQ(link.events, QStringList({u"disabled(0)"_s, u"changed"_s}));
    EXPECT_FALSE(ds.ControlsDisabled());

    // A layout change held back turns the closing event into a layout change; a state that
    // changed meanwhile is reported first.
    link.events.clear();
    ds.DisableControls();
    ds.FieldByName(u"Id").SetVisible(false);
    ds.Edit();
    ds.EnableControls();
    EXPECT_EQ(link.events, QStringList({u"disabled(0)"_s, u"editing"_s, u"layout"_s}));
}

TEST(DataLink, LinksAndSourcesOutliveEachOtherSafely) {
    RecordingLink link;
    auto source = std::make_unique<TDataSource>();
    link.SetDataSource(source.get());
    {
        TClientDataSet ds;
        source->SetDataSet(&ds);
        ds.SetData(numberedPacket(1));
        EXPECT_TRUE(link.Active());
        link.events.clear();
    }
    // Destroying the dataset clears it from the source and deactivates the link with a single
    // active event.
    EXPECT_EQ(source->DataSet(), nullptr);
    EXPECT_FALSE(link.Active());
    EXPECT_EQ(link.events, QStringList({u"active"_s}));
    source.reset();
    // Destroying the source clears the link's pointer to it.
    EXPECT_EQ(link.DataSource(), nullptr);

    // A link attached to an open dataset becomes active at once; a disabled source
    // silences it.
    TClientDataSet ds;
    TDataSource other(&ds);
    ds.SetData(numberedPacket(2));
    RecordingLink late;
    late.SetDataSource(&other);
    // Attaching to an open dataset sends active at once.
    EXPECT_EQ(late.events, QStringList({u"active"_s}));
    other.SetEnabled(false);
    late.events.clear();
    ds.Next();
    // A disabled source passes nothing on to its links.
    EXPECT_TRUE(late.events.isEmpty());
}

}  // namespace
}  // namespace yb
