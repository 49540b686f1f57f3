/*
 * Checks the import/export wizard's rules as plain functions, with no window: which type numbers
 * each Windows version allows in save and receiver mode, how pages, labels and filters follow the
 * chosen type, how file captions are matched to the ten mapping captions and refill a preview, and
 * how marked rows are checked and stored or handed out as receivers. The save tests run
 * SaveImportedContactors against TFakeStore, which records each insert as "Field=value" rows and
 * hands out ids from 1001 upward. The tests can therefore read back the exact batches, rows and
 * ids. The export-name test points HOME at a temporary folder so that "~" resolves there.
 */
#include "client/messaging/importexport/fuImportExport.h"

#include "client/messaging/importexport/ybAddressBookImport.h"
#include "platform/data/DBClient.h"
#include "platform/win/GbkCodec.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <numeric>

namespace yb {
namespace {

using test::TempDir;

// ---- Types, pages and buttons ----

TEST(ImportExportTypes, AllowedSetsFollowTheWindowsVersion) {
    // Each case gives a Windows major version and the type numbers its save-mode and receiver-mode
    // masks allow. On version 6, types 2, 3 and 4 disappear from both lists.
    struct Case {
        int Version;
        std::vector<int> Save;
        std::vector<int> Receiver;
    };
    const Case cases[] = {
        {6, {0, 1, 5, 6}, {0, 1}},
        {5, {0, 1, 2, 3, 4, 5, 6}, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AllowedTypes(SaveModeTypeMask(c.Version)), c.Save) << c.Version;
        EXPECT_EQ(AllowedTypes(ReceiverModeTypeMask(c.Version)), c.Receiver) << c.Version;
    }
    // Without an override the version reads 6 here, which makes version 6 the default that the
    // other tests run under.
    EXPECT_EQ(WindowsMajorVersion(), 6);
    {
        // The override holds only while this block is in scope. Leaving the block restores 6, as
        // the check after it shows.
        const ScopedWindowsMajorVersion version(5);
        EXPECT_EQ(WindowsMajorVersion(), 5);
    }
    EXPECT_EQ(WindowsMajorVersion(), 6);
    // The type table keeps seven entries under the default version. Its descriptions and button
    // texts are UTF-16 arrays, so they are wrapped with fromUtf16 before comparing.
    const auto types = ImportExportTypes();
    ASSERT_EQ(types.size(), 7U);
    EXPECT_EQ(QString::fromUtf16(types[1].Description),
              u"可以在Foxmail、QQ、Outlook、本程序中导出通讯录到CSV文件后再导入"_qs);
    EXPECT_EQ(QString::fromUtf16(types[6].Text), u"导出CSV格式文件"_qs);
}

TEST(ImportExportPages, NextAndPreviousFollowTheType) {
    using P = TWizardPage;
    // For each type, the case gives the page that Next leads to from the type page, the page that
    // Prev leads back to from Result and Progress, and the file page's label and filter.
    struct Case {
        int Type;
        P AfterType;
        P BackFromResult;
        QString Label;
        QString Filter;
    };
    // Types 3 and 4 go from the type page straight to Progress, so going back from Result or
    // Progress lands on Type. Every other type goes back to its file page.
    const Case cases[] = {
        {0, P::File, P::File, u"请选择导入的文件名:"_qs, u"Excel文件(*.xls)|*.xls"_qs},
        {1, P::File, P::File, u"请选择导入的文件名:"_qs, u"CSV 文件(*.csv)|*.csv"_qs},
        {2, P::File, P::File, u"请选择导入的文件名:"_qs, u"WAB 文件(*.wab)|*.wab"_qs},
        {3, P::Progress, P::Type, u"请选择导入的文件名:"_qs, u"WAB 文件(*.wab)|*.wab"_qs},
        {4, P::Progress, P::Type, u"请选择导入的文件名:"_qs, u"WAB 文件(*.wab)|*.wab"_qs},
        {5, P::File, P::File, u"请选择导出的文件名:"_qs, u"Excel文件(*.xls)|*.xls"_qs},
        {6, P::File, P::File, u"请选择导出的文件名:"_qs, u"CSV 文件(*.csv)|*.csv"_qs},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PageAfterType(c.Type), c.AfterType) << c.Type;
        EXPECT_EQ(PreviousPage(P::Result, c.Type), c.BackFromResult) << c.Type;
        EXPECT_EQ(PreviousPage(P::Progress, c.Type), c.BackFromResult) << c.Type;
        EXPECT_EQ(PreviousPage(P::File, c.Type), P::Type) << c.Type;
        EXPECT_EQ(FileLabel(c.Type), c.Label) << c.Type;
        // Types 3 and 4 never show the file page, so their filter is not compared.
        if (c.Type != 3 && c.Type != 4) {
            EXPECT_EQ(FileFilter(c.Type), c.Filter) << c.Type;
        }
        // Only types 0 and 1, the Excel and CSV imports, have a column-mapping step.
        EXPECT_EQ(HasMapping(c.Type), c.Type < 2) << c.Type;
    }
    EXPECT_FALSE(PrevEnabled(P::Type));
    EXPECT_TRUE(PrevEnabled(P::File));
    EXPECT_TRUE(NextEnabled(P::File, 0));
    EXPECT_FALSE(NextEnabled(P::Result, 0));
    EXPECT_TRUE(NextEnabled(P::Result, 1));
    // The Result page's Next button reads 保存 when the flag is false and 选择 when it is true. The
    // other pages keep 下一步.
    EXPECT_EQ(NextCaption(P::Type, false), u"下一步(&N) >"_qs);
    EXPECT_EQ(NextCaption(P::Result, false), u"保存(&S)"_qs);
    EXPECT_EQ(NextCaption(P::Result, true), u"选择(&S)"_qs);
}

// ---- Mapping and preview ----

class MappingTest : public ::testing::Test {
protected:
    // Writes the text GBK-encoded under a Chinese file name and reads it back through PreviewCSV,
    // so the import's decoding is part of what is checked.
    std::unique_ptr<TClientDataSet> Preview(const QString& csv) {
        const QString file = dir_.write(u"联系人.csv"_qs, toGbk(csv));
        return TybAddressBookImport().PreviewCSV(file, 10);
    }
    // Walks the dataset from First to Eof, which leaves the cursor past the last record.
    static QStringList Column(TDataSet& ds, const char16_t* field) {
        QStringList values;
        for (ds.First(); !ds.Eof(); ds.Next())
            values.append(ds.FieldByName(field).AsString());
        return values;
    }

    TempDir dir_;
    TybAddressBookImport import_;
};

TEST_F(MappingTest, CaptionsAreMatchedAndThePreviewFollowsTheMap) {
    auto preview = Preview(
        u"编号,姓名,手机号码,性别,生日\r\n"
        "A1,张三,13912345671,男,1990-05-17\r\n"
        "A2,李四,13912345672,未知,\r\n"_qs);
    const QStringList names = preview->FieldNames();
    EXPECT_EQ(names, (QStringList{u"编号"_qs, u"姓名"_qs, u"手机号码"_qs, u"性别"_qs, u"生日"_qs}));
    // Returns one entry per mapping caption, ten in all, with an empty string where nothing
    // matched. Here 姓名 goes to caption 0, 性别 to 2, 手机号码 to 3 and 生日 to 5, while 编号 is matched to
    // none.
    const QStringList chosen = AutoMapping(names, *preview);
    EXPECT_EQ(
        chosen,
        (QStringList{u"姓名"_qs, {}, u"性别"_qs, u"手机号码"_qs, {}, u"生日"_qs, {}, {}, {}, {}}));
    // Pairs each caption's field with its chosen column and skips empty choices, so four of the
    // ten choices become "Field=column" entries, in caption order.
    const QStringList map = BuildFieldMap(MappingCaptions(), chosen);
    EXPECT_EQ(map, (QStringList{u"FullName=姓名"_qs, u"Sex=性别"_qs, u"Mobile=手机号码"_qs,
                                u"Birthday=生日"_qs}));

    TClientDataSet& contacts = import_.Data();
    // The Sex value 未知 comes through as an empty string, while 男 is kept.
    RefillPreview(map, *preview, contacts);
    EXPECT_EQ(Column(contacts, u"FullName"), (QStringList{u"张三"_qs, u"李四"_qs}));
    EXPECT_EQ(Column(contacts, u"Sex"), (QStringList{u"男"_qs, QString()}));

    // A column chosen by hand replaces the automatic one; the preview does not check mobiles.
    QStringList byHand = chosen;
    // Entry 3 is the mobile's row. Pointing it at 编号 fills Mobile with A1 and A2, which are not
    // mobiles.
    byHand[3] = u"编号"_qs;
    RefillPreview(BuildFieldMap(MappingCaptions(), byHand), *preview, contacts);
    EXPECT_EQ(Column(contacts, u"Mobile"), (QStringList{u"A1"_qs, u"A2"_qs}));

    // A column the file lacks stops the refill.
    byHand[4] = u"电话"_qs;
    // Entry 4 now names 电话, a column the file lacks, so the refill throws EImportFormat instead of
    // leaving a partial preview.
    EXPECT_THROW(RefillPreview(BuildFieldMap(MappingCaptions(), byHand), *preview, contacts),
                 EImportFormat);
}

TEST_F(MappingTest, WithoutAMobileCaptionTheFirstColumnHoldingAValidMobileIsChosen) {
    auto preview = Preview(
        u"Name,Tel,Cell,Other\r\n"
        "甲,010-1234567,,13912345601\r\n"
        "乙,12345,13912345602,\r\n"_qs);
    // No caption names a mobile, so the columns are scanned in order. Tel holds 010-1234567 and
    // 12345, neither a valid mobile, while Cell holds 13912345602 and comes before Other, so Cell
    // is chosen. The English caption Name matches no caption, so entry 0 stays empty.
    const QStringList chosen = AutoMapping(preview->FieldNames(), *preview);
    EXPECT_EQ(chosen[3], u"Cell"_qs);
    EXPECT_EQ(chosen[0], QString());
}

// ---- Save ----

// The relay's part of the save: the operator's contacts, and each insert recorded; an
// insert may be made to fail.
class TFakeStore final : public IContactorStore {
public:
    // Read answers with these mobiles, so the save treats them as already stored for the operator.
    QStringList ExistingMobiles;
    int FailInsertAfter = -1;  // contact batches that succeed before one fails

    struct TInsert {
        QString Table;
        std::vector<QStringList> Rows;
    };
    std::vector<TInsert> Inserts;

    // Asserts that the save reads the stored contacts of operator 7 only, then answers with a
    // dataset of a single Mobile column.
    void Read(const QString& sql, TClientDataSet& rows) override {
        EXPECT_TRUE(sql.contains(u"from sms_Contactor where OperId = 7"_qs)) << sql.toStdString();
        rows.FieldDefs().Add(u"Mobile"_qs, ftString, 50);
        rows.CreateDataSet();
        for (const QString& mobile : ExistingMobiles) {
            rows.Append();
            rows.FieldByName(u"Mobile").SetAsString(mobile);
            rows.Post();
        }
    }
    // Decodes the packet into a dataset and keeps each row as "Field=value" strings in field
    // order. Only calls that name an id field count as contact batches and get ids, one per row,
    // joined by commas. Link inserts pass no id field and get an empty string back.
    QString Insert(const QString& table, const QVariant& packet, const QString& idField) override {
        // Throws when the number of contact batches already stored equals FailInsertAfter. The
        // default of -1 never matches.
        if (table == u"sms_Contactor" && FailInsertAfter == contactBatches_)
            throw Exception(u"插入失败"_qs);
        TClientDataSet ds;
        ds.SetData(packet);
        TInsert insert{table, {}};
        for (ds.First(); !ds.Eof(); ds.Next()) {
            QStringList row;
            for (int i = 0; i < ds.FieldCount(); ++i)
                row.append(ds.Field(i).FieldName() + u'=' + ds.Field(i).AsString());
            insert.Rows.push_back(row);
        }
        QStringList ids;
        if (!idField.isEmpty()) {
            ++contactBatches_;
            for (std::size_t i = 0; i < insert.Rows.size(); ++i)
                ids.append(QString::number(++nextId_));
        }
        Inserts.push_back(std::move(insert));
        return ids.join(u',');
    }

    // A failed batch must leave the earlier batches in place, so any call here fails the test.
    void Remove(const QString&, qint64, std::span<const qint64>) noexcept override {
        ADD_FAILURE() << "the save takes nothing back";
    }

private:
    int contactBatches_ = 0;
    qint64 nextId_ = 1000;
};

struct TRow {
    QString Name;
    QString Mobile;
    QString Sex;
    QString Comment;
};

// Empties the import's data first, so only the given rows remain. Fields that TRow does not carry,
// such as Birthday, stay empty.
void Fill(TybAddressBookImport& import, const std::vector<TRow>& rows) {
    TClientDataSet& ds = import.Data();
    ds.EmptyDataSet();
    for (const TRow& row : rows) {
        ds.Append();
        ds.FieldByName(u"FullName").SetAsString(row.Name);
        ds.FieldByName(u"Mobile").SetAsString(row.Mobile);
        ds.FieldByName(u"Sex").SetAsString(row.Sex);
        ds.FieldByName(u"Comment").SetAsString(row.Comment);
        ds.Post();
    }
}

// Marks are 1-based record numbers: AllMarked(3) gives {1, 2, 3}.
std::vector<int> AllMarked(int count) {
    std::vector<int> marked(static_cast<std::size_t>(count));
    std::iota(marked.begin(), marked.end(), 1);
    return marked;
}

// Gives each row a distinct mobile, 13700000000 + i, and an empty sex, so every row passes the
// save checks.
std::vector<TRow> ValidRows(int count) {
    std::vector<TRow> rows;
    for (int i = 0; i < count; ++i)
        rows.push_back({u"联系人%1"_qs.arg(i), QString::number(13700000000LL + i), {}, {}});
    return rows;
}

TEST(SaveImported, RowsAreCheckedAndTheGoodOnesStoredWithTheirCommentAndGroup) {
    TybAddressBookImport import;
    // Six rows, but only the first five are marked below, so 戊, the row without a mobile, is never
    // checked.
    Fill(import, {{{}, u"13912345671"_qs},
                  {u"甲"_qs, u"1391234567"_qs},
                  {u"乙"_qs, u"13912345601"_qs},
                  {u"丙"_qs, u"13912345672"_qs, u"男"_qs, u"老客户"_qs},
                  {u"丁"_qs, u"13912345672"_qs},
                  {u"戊"_qs, {}}});
    TFakeStore store;
    // Row 3's mobile is already stored. Row 5 repeats row 4, which this save has just collected,
    // so both are reported as repeats.
    store.ExistingMobiles = {u"13912345601"_qs};
    std::vector<std::pair<int, int>> progress;
    // Operator 7 and group 3. The callback records each (max, pos) pair the save reports.
    const TSaveOptions options{7, 3, [&](int max, int pos) { progress.emplace_back(max, pos); }};
    const std::vector<int> marked = AllMarked(5);
    // Of the five marked rows only row 4 (丙) passes. The reasons carry 1-based record numbers.
    const QStringList ignored = SaveImportedContactors(import.Data(), marked, options, store);
    EXPECT_EQ(ignored, (QStringList{u"第 1行 姓名为空"_qs, u"第 2行 手机号不正确"_qs,
                                    u"第 3行 手机号与 13912345601 重复"_qs,
                                    u"第 5行 手机号与 13912345672 重复"_qs}));
    EXPECT_EQ(SaveDoneText(ignored),
              u"保存完毕，以下记录被忽略：\n第 1行 姓名为空\n第 2行 手机号不正确\n"
              "第 3行 手机号与 13912345601 重复\n第 5行 手机号与 13912345672 重复"_qs);
    // One contact batch holding 丙, then its link batch.
    ASSERT_EQ(store.Inserts.size(), 2U);
    EXPECT_EQ(store.Inserts[0].Table, u"sms_Contactor"_qs);
    ASSERT_EQ(store.Inserts[0].Rows.size(), 1U);
    const QStringList& stored = store.Inserts[0].Rows[0];
    // Birthday is stored empty because Fill left it unset. OperId comes from the options, not from
    // the row.
    for (const QString& pair : {u"FullName=丙"_qs, u"Sex=男"_qs, u"Comment=老客户"_qs,
                                u"Birthday="_qs, u"OperId=7"_qs, u"Mobile=13912345672"_qs})
        EXPECT_TRUE(stored.contains(pair)) << pair.toStdString();
    EXPECT_EQ(store.Inserts[1].Table, u"sms_ContactorGroup_Link"_qs);
    // The link joins group 3 to 1001, the first id that Insert handed out.
    EXPECT_EQ(store.Inserts[1].Rows[0],
              (QStringList{u"GroupId=3"_qs, u"ContactorId=1001"_qs, u"OperId=7"_qs}));
    ASSERT_FALSE(progress.empty());
    // The bar's maximum is one less than the marked count: 4 for five rows. It starts at 0 and
    // ends at its maximum.
    EXPECT_EQ(progress.front(), std::make_pair(4, 0));
    EXPECT_EQ(progress.back(), std::make_pair(4, 4));
}

TEST(SaveImported, RowsGoInBatchesOfAHundredEachFollowedByItsLinks) {
    TybAddressBookImport import;
    Fill(import, ValidRows(250));
    TFakeStore store;
    const QStringList ignored =
        SaveImportedContactors(import.Data(), AllMarked(250), {7, 5, {}}, store);
    EXPECT_TRUE(ignored.isEmpty());
    EXPECT_EQ(SaveDoneText(ignored), u"保存完毕"_qs);
    std::vector<std::pair<QString, std::size_t>> batches;
    for (const auto& insert : store.Inserts)
        batches.emplace_back(insert.Table, insert.Rows.size());
    const QString c = u"sms_Contactor"_qs;
    const QString l = u"sms_ContactorGroup_Link"_qs;
    // The 250 rows go in contact batches of 100, 100 and 50, and each batch is followed by a link
    // batch of the same size before the next one starts.
    EXPECT_EQ(batches, (std::vector<std::pair<QString, std::size_t>>{
                           {c, 100}, {l, 100}, {c, 100}, {l, 100}, {c, 50}, {l, 50}}));
    // Ids run from 1001 in insert order, so the 250th contact's link carries 1250 in its second
    // field.
    EXPECT_EQ(store.Inserts[5].Rows[49][1], u"ContactorId=1250"_qs);
}

TEST(SaveImported, TwelveFailingRowsListTenLinesAndAnEllipsis) {
    TybAddressBookImport import;
    // Twelve rows with an empty name fail on the name before their shared mobile is looked at.
    std::vector<TRow> rows(12, TRow{{}, u"13912345601"_qs});
    Fill(import, rows);
    TFakeStore store;
    const QStringList ignored =
        SaveImportedContactors(import.Data(), AllMarked(12), {7, {}, {}}, store);
    // The list stops after ten reasons and adds "......", which makes eleven entries. With no
    // valid row, nothing is inserted.
    ASSERT_EQ(ignored.size(), 11);
    EXPECT_EQ(ignored[9], u"第 10行 姓名为空"_qs);
    EXPECT_EQ(ignored[10], u"......"_qs);
    EXPECT_TRUE(store.Inserts.empty());
}

TEST(SaveImported, AFailingInsertKeepsTheEarlierBatchesAndClosesTheProgress) {
    TybAddressBookImport import;
    Fill(import, ValidRows(250));
    TFakeStore store;
    // No group is given in the options below, so no link batches are made. The second contact
    // batch throws, which leaves only the first recorded.
    store.FailInsertAfter = 1;
    std::pair<int, int> last{-1, -1};
    const TSaveOptions options{7, {}, [&](int max, int pos) { last = {max, pos}; }};
    EXPECT_THROW(SaveImportedContactors(import.Data(), AllMarked(250), options, store), Exception);
    ASSERT_EQ(store.Inserts.size(), 1U);
    EXPECT_EQ(store.Inserts[0].Rows.size(), 100U);
    // Even when the save throws, the last report puts the bar at its maximum of 249 for 250 rows.
    EXPECT_EQ(last, std::make_pair(249, 249));
}

TEST(SaveImported, ChecksGiveTheFirstFailingReason) {
    const QSet<QString> collected{u"13912345601"_qs};
    struct Case {
        QString Name, Mobile, Sex;
        std::optional<QString> Reason;
    };
    // The checks run in a fixed order: name, empty mobile, mobile format, sex, repeat. The sex
    // case uses a mobile that is already collected yet reports the sex, which shows sex comes
    // before the repeat check. A name or mobile of only spaces counts as empty.
    const Case cases[] = {
        {u" "_qs, {}, u"X"_qs, u"姓名为空"_qs},
        {u"甲"_qs, u"  "_qs, u"X"_qs, u"手机号为空"_qs},
        {u"甲"_qs, u"12345"_qs, u"X"_qs, u"手机号不正确"_qs},
        {u"甲"_qs, u"13912345601"_qs, u"X"_qs, u"性别只能为男、女(或为空)"_qs},
        {u"甲"_qs, u"13912345601"_qs, u"女"_qs, u"手机号与 13912345601 重复"_qs},
        {u"甲"_qs, u"13912345602"_qs, {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SaveCheck(c.Name, c.Mobile, c.Sex, collected), c.Reason)
            << c.Name.toStdString() << c.Mobile.toStdString();
}

// ---- Receiver result ----

TEST(ReceiverResult, ValidFirstMobilesGiveElementsTheOthersStayEmpty) {
    TybAddressBookImport import;
    Fill(import, {{u"张三"_qs, u"13912345601"_qs},
                  {u"李四"_qs, u"1391234567"_qs},
                  {u"王五"_qs, u"13912345601"_qs},
                  {u"赵六"_qs, u"13912345603"_qs}});
    int closedAt = -1;
    // Yields one record per marked row, in order. A row with an invalid mobile (李四) or a repeated
    // one (王五) gives an empty record, so positions still line up with the marks.
    const TContactorRecs recs = ReceiverResult(import.Data(), AllMarked(4), [&](int max, int pos) {
        // Keeps the position only at the report that closes the bar. For four rows that position
        // is 3.
        if (pos == max) closedAt = pos;
    });
    ASSERT_EQ(recs.size(), 4U);
    EXPECT_EQ(recs[0].Name, u"张三"_qs);
    EXPECT_EQ(recs[0].Mobile, u"13912345601"_qs);
    EXPECT_TRUE(recs[1].Name.isEmpty() && recs[1].Mobile.isEmpty());
    EXPECT_TRUE(recs[2].Name.isEmpty() && recs[2].Mobile.isEmpty());
    EXPECT_EQ(recs[3].Name, u"赵六"_qs);
    EXPECT_EQ(recs[3].Mobile, u"13912345603"_qs);
    EXPECT_EQ(closedAt, 3);
}

// ---- Export name ----

TEST(ExportName, ExtensionFolderAndDesktop) {
    const TempDir dir;
    const QString desktop = dir.filePath(u"桌面"_qs);
    struct Case {
        QString Name;
        int Type;
        QString Expected;
    };
    // A bare name gets .csv for type 6 or .xls for type 5 and goes into the desktop folder. A name
    // with its own extension keeps it. Backslashes act as separators, and "~" is taken from HOME.
    const Case cases[] = {
        {u"通讯录"_qs, 6, desktop + u"/通讯录.csv"_qs},
        {u"通讯录"_qs, 5, desktop + u"/通讯录.xls"_qs},
        {u"通讯录.txt"_qs, 6, desktop + u"/通讯录.txt"_qs},
        {dir.filePath(u"新建/通讯录"_qs), 5, dir.filePath(u"新建/通讯录.xls"_qs)},
        // The file goes into the folder made for it, and the home folder is where "~" says.
        {dir.path() + u"\\报表\\2026"_qs, 6, dir.filePath(u"报表/2026.csv"_qs)},
        {u"~/家/通讯录"_qs, 6, dir.filePath(u"家/通讯录.csv"_qs)},
    };
    const test::ScopedEnv home("HOME", QFile::encodeName(dir.path()));
    for (const Case& c : cases)
        EXPECT_EQ(ExportFileName(c.Name, c.Type, desktop), c.Expected) << c.Name.toStdString();
    // The folders in the expected paths did not exist before, so ExportFileName must have created
    // them.
    for (const QString& made : {u"新建"_qs, u"报表"_qs, u"家"_qs})
        EXPECT_TRUE(QFileInfo(dir.filePath(made)).isDir()) << made.toStdString();
}

}  // namespace
}  // namespace yb
