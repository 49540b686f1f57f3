/*
 * Tests reading contact files and exporting address books. Covered on the read side: CSV and XLS
 * parsing into column names and rows, encoding detection, quoting, and mapping of rows into the
 * contact table. Covered on the export side: formula escaping on CSV export, XLS export, and the
 * WAB and contacts-application sources through fake interfaces. Inputs are written into a TempDir
 * per test, GBK-encoded through WriteGbk unless a test picks other bytes. XLS files come from
 * folders set at build time. Failures are caught with RaisedMessage, and many tests then check
 * that the data set still has its controls enabled and keeps what was posted before the failure.
 */
#include "client/messaging/importexport/ybAddressBookImport.h"

#include "client/messaging/importexport/XlsReaderClient.h"
#include "client/shell/FormKitTestSupport.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"
#include "support/XlsReadBack.h"

#include "platform/data/DBClient.h"
#include "platform/data/XlsWriter.h"
#include "platform/win/GbkCodec.h"
#include "platform/win/Registry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cerrno>

#include <map>

namespace yb {
namespace {

using test::RaisedMessage;
using test::TempDir;
using TProgress = std::vector<std::pair<int, int>>;

// Folder of the XLS fixture files, set at build time.
const QString kFixtures = QStringLiteral(YB_CONTACT_FIXTURES);

QString Fixture(const QString& name) {
    return kFixtures + u'/' + name;
}

// Writes the text GBK-encoded, the form most CSV tests feed the reader.
QString WriteGbk(const TempDir& dir, const QString& name, const QString& text) {
    return dir.write(name, toGbk(text));
}

// Stores each progress call as (total, position). The callback holds a reference, so the vector
// must outlive every call.
TybProgressEvent Recorder(TProgress& progress) {
    return [&progress](int total, int position) { progress.emplace_back(total, position); };
}

// Joins each row's cells with |, so a whole file compares as one list; an empty last field shows
// as a trailing |.
QStringList Rows(TybCustomFile& file) {
    QStringList rows;
    for (int i = 0; i < file.RowCount(); ++i)
        rows.append(file.Row(i).join(u'|'));
    return rows;
}

// Header names are trimmed and cut to 15 characters. An empty header becomes F plus its 1-based
// position (F2). A repeat becomes F plus its position too (F4).
TEST(ContactColumns, NamesAreTrimmedNumberedCutAndUnique) {
    const TempDir dir;
    const QString twenty = QStringLiteral("一二三四五六七八九十甲乙丙丁戊己庚辛壬癸");
    TybCVSFile file;
    file.LoadFromFile(
        WriteGbk(dir, u"a.csv"_qs, u" 姓名 ,,手机,手机,"_qs + twenty + u"\r\nx\r\n"_qs));
    EXPECT_EQ(file.ColumnNames(),
              (QStringList{u"姓名"_qs, u"F2"_qs, u"手机"_qs, u"F4"_qs, twenty.left(15)}));

    // Cut, then trimmed again; lookups and the repeat test ignore case.
    TybCVSFile other;
    // The third header cut to 15 characters is "abcdefghijklmn " and is then trimmed to 14
    // letters. MOBILE repeats Mobile when case is ignored, so it becomes F2.
    other.LoadFromFile(WriteGbk(dir, u"b.csv"_qs, u"Mobile,MOBILE,abcdefghijklmn xyz,Name\n"_qs));
    EXPECT_EQ(other.ColumnNames(),
              (QStringList{u"Mobile"_qs, u"F2"_qs, u"abcdefghijklmn"_qs, u"Name"_qs}));
    EXPECT_EQ(other.IndexOfColumn(u"NAME"), 3);
    EXPECT_EQ(other.IndexOfColumn(u"none"), -1);

    // A repeat whose number an earlier header already holds still gets a name of its own,
    // and the file previews.
    const QString numberedCsv =
        WriteGbk(dir, u"c.csv"_qs, u"f3,手机,手机\r\n1,13900000001,2\r\n"_qs);
    TybCVSFile numbered;
    numbered.LoadFromFile(numberedCsv);
    // The third column would become F3, but f3 already holds that name (case ignored), so it gets
    // F3_2.
    EXPECT_EQ(numbered.ColumnNames(), (QStringList{u"f3"_qs, u"手机"_qs, u"F3_2"_qs}));
    // 10 is the preview's row limit.
    EXPECT_EQ(TybAddressBookImport().PreviewCSV(numberedCsv, 10)->FieldCount(), 3);
}

// Commas split fields only outside quotes, and a doubled quote inside quotes reads as one. Spaces
// and tabs in unquoted fields are kept. A trailing comma gives an empty last field, and an empty
// record gives one empty field.
TEST(ContactCsv, RecordsAreSplitAsQuotedCommaText) {
    struct Case {
        QString record;
        QStringList fields;
    };
    const Case cases[] = {
        {u"张 三,13900000001,\"北京,海淀\",\"说\"\"好\"\"\","_qs,
         {u"张 三"_qs, u"13900000001"_qs, u"北京,海淀"_qs, u"说\"好\""_qs, QString()}},
        {u"\"张 三\",13900000001"_qs, {u"张 三"_qs, u"13900000001"_qs}},
        {u" a\tb ,"_qs, {u" a\tb "_qs, QString()}},
        {u"\"line\r\nbreak\",x"_qs, {u"line\r\nbreak"_qs, u"x"_qs}},
        {u""_qs, {QString()}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TybCVSFile::SplitRecord(c.record), c.fields) << c.record.toStdString();

    // A quoted line break stays inside its record; blank lines go.
    const TempDir dir;
    TybCVSFile file;
    // Lines of only spaces or tabs are dropped, and "" reads as an empty field.
    file.LoadFromFile(WriteGbk(
        dir, u"a.csv"_qs, u"姓名,备注\r\n  \r\n张三,\"第一行\r\n第二行\"\r\n\t\r\n李四,\"\"\n"_qs));
    ASSERT_EQ(file.RowCount(), 2);
    EXPECT_EQ(file.Row(0), (QStringList{u"张三"_qs, u"第一行\r\n第二行"_qs}));
    EXPECT_EQ(file.Row(1), (QStringList{u"李四"_qs, QString()}));
}

// A quote left open ends with its line, instead of taking every later row into its field.
TEST(ContactCsv, AQuoteNeverClosedEndsWithItsLine) {
    const TempDir dir;
    TybCVSFile file;
    file.LoadFromFile(
        WriteGbk(dir, u"a.csv"_qs,
                 u"姓名,手机,备注\r\n甲,13700000030,\"第一行\r\n第二行\"\r\n"
                 "乙,13700000031,\"未闭合\r\n丙,13700000032,\r\n丁,13700000033\r\n"_qs));
    // 乙's quote never closes, so its field ends at the line break and 丙 starts a row of its own.
    EXPECT_EQ(Rows(file),
              (QStringList{u"甲|13700000030|第一行\r\n第二行"_qs, u"乙|13700000031|未闭合"_qs,
                           u"丙|13700000032|"_qs, u"丁|13700000033"_qs}));
    // A stray quote that a later quote seems to close (text follows that one) ends with its
    // line too, and so does every one after it.
    const struct {
        QString Text;
        QStringList Rows;
    } cases[] = {
        {u"姓名,备注\r\n王一,\"坏\r\n王二,后\r\n王三,\"合法第一行\r\n合法第二行\"\r\n王四,x\r\n"_qs,
         {u"王一|坏"_qs, u"王二|后"_qs, u"王三|合法第一行\r\n合法第二行"_qs, u"王四|x"_qs}},
        {u"姓名,备注\n赵一,\"坏一\n赵二,\n赵三,\"坏二\n赵四,\n"_qs,
         {u"赵一|坏一"_qs, u"赵二|"_qs, u"赵三|坏二"_qs, u"赵四|"_qs}},
        {u"姓名,备注\n钱一,\"坏\n钱二,\n钱三,\"末行坏"_qs,
         {u"钱一|坏"_qs, u"钱二|"_qs, u"钱三|末行坏"_qs}},
    };
    // In the first case, the quote after 王一 would pair with the quote opening 王三's field, and text
    // follows that one. So it ends with its own line, while 王三's two-line field stays whole.
    for (const auto& c : cases) {
        TybCVSFile stray;
        stray.LoadFromFile(WriteGbk(dir, u"c.csv"_qs, c.Text));
        EXPECT_EQ(Rows(stray), c.Rows) << c.Text.toStdString();
    }
    // Open on the last line, it runs to the end of the file.
    TybCVSFile last;
    last.LoadFromFile(WriteGbk(dir, u"b.csv"_qs, u"姓名,备注\n甲,\"a,b"_qs));
    // The comma inside the open quote stays in the field.
    EXPECT_EQ(Rows(last), (QStringList{u"甲|a,b"_qs}));
}

TEST(ContactCsv, ByteOrderMarkMeansUtf8) {
    const TempDir dir;
    // The byte-order mark is consumed, so it doesn't end up in the first column's name.
    const QString path =
        dir.write(u"a.csv"_qs, "\xEF\xBB\xBF" + u"姓名,手机\n张三,1\n"_qs.toUtf8());
    TybCVSFile file;
    file.LoadFromFile(path);
    EXPECT_EQ(file.ColumnNames(), (QStringList{u"姓名"_qs, u"手机"_qs}));
    EXPECT_EQ(file.Row(0), (QStringList{u"张三"_qs, u"1"_qs}));
}

// Without a byte-order mark: bytes that are valid UTF-8 are read as UTF-8, others as GBK.
TEST(ContactCsv, ValidUtf8IsReadAsUtf8AndEverythingElseAsGbk) {
    const TempDir dir;
    const QString text = u"姓名,手机\n张三,13900000001\n"_qs;
    const struct {
        const char* Name;
        QByteArray Bytes;
    } cases[] = {
        {"utf8.csv", text.toUtf8()},
        {"gbk.csv", toGbk(text)},
        {"utf8-crlf.csv", u"姓名,手机\r\n张三,13900000001"_qs.toUtf8()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TybCVSFile file;
        file.LoadFromFile(dir.write(QString::fromLatin1(c.Name), c.Bytes));
        EXPECT_EQ(file.ColumnNames(), (QStringList{u"姓名"_qs, u"手机"_qs}));
        ASSERT_EQ(file.RowCount(), 1);
        EXPECT_EQ(file.Row(0), (QStringList{u"张三"_qs, u"13900000001"_qs}));
    }
    // GBK names can form valid UTF-8 by chance (薛英 as D1A6 D3A2, 毛 as "ë"), but only in
    // two-byte sequences, which Chinese in UTF-8 never is: such files are still GBK.
    for (const QString& chance : {u"Name,Mobile\r\n薛英,13500000077\r\n毛彤,13500000078\r\n"_qs,
                                  u"name,mobile\n梅毛,13900000031\n莫平,13900000032\n"_qs,
                                  u"name\n钱平\n毛毛\n莫沙\n"_qs}) {
        // Confirms each sample really is valid UTF-8, so the test shows the reader choosing GBK
        // despite that.
        ASSERT_TRUE(QByteArrayView(toGbk(chance)).isValidUtf8()) << chance.toStdString();
        TybCVSFile gbk;
        gbk.LoadFromFile(dir.write(u"chance.csv"_qs, toGbk(chance)));
        // Expected: the first field of the file's second line, which is the first data row's name.
        EXPECT_EQ(gbk.Row(0).value(0), chance.section(u'\n', 1, 1).section(u',', 0, 0))
            << chance.toStdString();
    }
    // Accented Latin letters in UTF-8 also take two bytes: a file of nothing else is UTF-8.
    TybCVSFile latin;
    latin.LoadFromFile(dir.write(u"latin.csv"_qs,
                                 u"Name,Mobile\nJosé Müller,13500000085\nŁukasz,1\n"_qs.toUtf8()));
    EXPECT_EQ(Rows(latin), (QStringList{u"José Müller|13500000085"_qs, u"Łukasz|1"_qs}));
    // Plain ASCII reads alike.
    TybCVSFile ascii;
    ascii.LoadFromFile(dir.write(u"ascii.csv"_qs, "Name,Mobile\r\nZhang,1\r\n"));
    EXPECT_EQ(ascii.Row(0), (QStringList{u"Zhang"_qs, u"1"_qs}));
}

// A file of several blocks: the caller hears of each block, and the encoding is told from
// all of them, also when a character runs over a block's end or the one byte that isn't
// UTF-8 comes last.
TEST(ContactCsv, LargeFilesAreReadBlockByBlockAndTheirEncodingToldFromEveryByte) {
    // Over 2.2 million characters of rows give more than 2 MiB of bytes, so the reader sees
    // several blocks.
    const TempDir dir;
    const QString header = u"姓名,手机\r\n"_qs;
    QString rows;
    for (int i = 0; rows.size() < 2'200'000; ++i)
        rows += QStringLiteral("张三%1,139%2\r\n").arg(i).arg(i, 8, 10, QChar(u'0'));
    const QByteArray utf8 = (header + rows).toUtf8();
    // 2 << 20 is 2 MiB.
    ASSERT_GT(utf8.size(), 2 << 20);
    // In the last case, the GBK bytes appended at the end make the whole file invalid UTF-8. So
    // the UTF-8 start is decoded as GBK too, and its first name is whatever the UTF-8 bytes of 张三0
    // give as GBK.
    const struct {
        const char* Name;
        QByteArray Bytes;
        QString First;  // the first row's name
        QString Last;   // the start of the last row's name
    } cases[] = {
        {"utf8.csv", utf8, u"张三0"_qs, u"张三"_qs},
        {"gbk.csv", toGbk(header + rows), u"张三0"_qs, u"张三"_qs},
        // Read as GBK, as a whole.
        {"utf8-then-gbk.csv", utf8 + toGbk(u"李四,1\r\n"_qs), fromGbk(u"张三0"_qs.toUtf8()),
         u"李四"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TybCVSFile file;
        int blocks = 0;
        file.SetBlockRead([&] { ++blocks; });
        file.LoadFromFile(dir.write(QString::fromLatin1(c.Name), c.Bytes));
        // Blocks are 1 MiB, and the callback runs size >> 20 plus one times. For example, a 2.5
        // MiB file gives 2 + 1 = 3 calls.
        EXPECT_EQ(blocks, static_cast<int>((c.Bytes.size() >> 20) + 1));
        EXPECT_EQ(file.Row(0), (QStringList{c.First, u"13900000000"_qs}));
        EXPECT_TRUE(file.Row(file.RowCount() - 1).value(0).startsWith(c.Last))
            << file.Row(file.RowCount() - 1).value(0).toStdString();
    }
}

// A file of more rows than an address book takes is refused; blank lines don't count.
TEST(ContactCsv, RowsAreCappedAtTheAddressBooksLimit) {
    const TempDir dir;
    // The blank line after the header must not count toward the limit.
    QByteArray bytes = "Mobile\n\n";
    // Exactly kMaxImportRows rows load in full. The extra row "2" pushes the file over, and both
    // import and preview refuse it.
    bytes += QByteArray("1\n").repeated(kMaxImportRows);
    TybCVSFile full;
    full.LoadFromFile(dir.write(u"full.csv"_qs, bytes));
    EXPECT_EQ(full.RowCount(), kMaxImportRows);
    bytes += "2";
    const QString over = dir.write(u"over.csv"_qs, bytes);
    TybAddressBookImport book;
    EXPECT_EQ(RaisedMessage([&] { book.ImportCSV(over, {u"Mobile=Mobile"_qs}); }),
              u"CSV文件“"_qs + over + u"”导入失败，文件的记录数超过了通讯录的上限 1000000"_qs);
    EXPECT_EQ(RaisedMessage([&] { (void)book.PreviewCSV(over, 10); }),
              u"CSV文件“"_qs + over + u"”导入失败，文件的记录数超过了通讯录的上限 1000000"_qs);
}

// Texts a spreadsheet would evaluate are written quoted behind a single quote, and read back
// as they were; other texts keep their form.
TEST(ContactCsvExport, FormulasAreWrittenAsTextAndReadBackAsTheyWere) {
    // Texts starting with =, +, -, @, tab, CR, or a single quote followed by one of these, are
    // written quoted behind an added single quote. 'abc, an = inside the text and plain digits are
    // written as they are.
    const struct {
        QString Text;
        QString Written;
    } cases[] = {
        {u"=1+2"_qs, u"\"'=1+2\""_qs},
        {u"=HYPERLINK(\"http://x\",\"y\")"_qs, u"\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""_qs},
        {u"=cmd|'/c calc'!A0"_qs, u"\"'=cmd|'/c calc'!A0\""_qs},
        {u"+8613900000001"_qs, u"\"'+8613900000001\""_qs},
        {u"-5"_qs, u"\"'-5\""_qs},
        {u"@SUM(A1)"_qs, u"\"'@SUM(A1)\""_qs},
        {u"\tx"_qs, u"\"'\tx\""_qs},
        {u"\rx"_qs, u"\"'\rx\""_qs},
        {u"'=1"_qs, u"\"''=1\""_qs},
        {u"'abc"_qs, u"'abc"_qs},
        {u"a=b"_qs, u"a=b"_qs},
        {u"13900000001"_qs, u"13900000001"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        // The extra ",x" checks that the quoted field ends where it should and the added single
        // quote is dropped on reading.
        const QStringList read = TybCVSFile::SplitRecord(c.Written + u",x"_qs);
        EXPECT_EQ(read, (QStringList{c.Text, u"x"_qs}));
    }
    // Unquoted, a field is taken as written.
    EXPECT_EQ(TybCVSFile::SplitRecord(u"'=1+2"_qs), QStringList{u"'=1+2"_qs});

    const TempDir dir;
    TybImportedCDSData source;
    TClientDataSet& ds = source.Data();
    for (const auto& c : cases) {
        ds.Append();
        ds.FieldByName(u"FullName").SetAsString(c.Text);
        ds.FieldByName(u"Mobile").SetAsString(c.Text);
        ds.Post();
    }
    const QString path = dir.filePath(u"通讯录.csv"_qs);
    TybAddressBookImport book;
    book.ExportCSV(path, ds);
    // A fixed header of ten captions, then each record with the escaped text in the name and
    // mobile columns and the other eight empty.
    QString expected = u"姓名,昵称,性别,移动电话,固定电话,生日,公司,部门,职务,备注\r\n"_qs;
    for (const auto& c : cases)
        expected += c.Written + u",,,"_qs + c.Written + u",,,,,,\r\n"_qs;
    EXPECT_EQ(fromGbk(test::readFile(path)), expected);

    TybAddressBookImport back;
    back.ImportCSV(path, {u"FullName=姓名"_qs, u"Mobile=移动电话"_qs});
    ASSERT_EQ(back.Data().RecordCount(), ds.RecordCount());
    ds.First();
    // Both sets are walked in step. ds.First() above rewinds the source, which the appends left on
    // its last record.
    for (back.Data().First(); !back.Data().Eof(); back.Data().Next(), ds.Next()) {
        // The import trims its texts.
        EXPECT_EQ(back.Data().FieldByName(u"Mobile").AsString(),
                  ds.FieldByName(u"Mobile").AsString().trimmed());
    }
}

// Of four data rows, two become records. 李四 has no mobile, and the row " ,,," is blank.
TEST(ContactImport, CsvRowsMapIntoTheContactTable) {
    const TempDir dir;
    const QString path = WriteGbk(dir, u"a.csv"_qs,
                                  u"姓名,手机,性别,生日\r\n"
                                  "张三,13900000001,男,1990-05-17\r\n"
                                  "李四,,女,\r\n"
                                  "王五,13900000003,M,1899-12-30\r\n"
                                  " ,,,\r\n"_qs);
    TybAddressBookImport book;
    TProgress progress;
    book.OnProgress = Recorder(progress);
    // 单位 is not a column of this file, so Company stays null.
    book.ImportCSV(path, {u"FullName=姓名"_qs, u"Mobile=手机"_qs, u"Sex=性别"_qs,
                          u"Birthday=生日"_qs, u"Company=单位"_qs});
    TClientDataSet& data = book.Data();
    ASSERT_EQ(data.RecordCount(), 2);
    data.First();
    EXPECT_EQ(data.FieldByName(u"FullName").AsString(), u"张三"_qs);
    EXPECT_EQ(data.FieldByName(u"Birthday").AsDateTime(), EncodeDate(1990, 5, 17));
    EXPECT_TRUE(data.FieldByName(u"Company").IsNull());
    EXPECT_EQ(data.FieldByName(u"Sex").AsString(), u"男"_qs);
    data.Next();
    EXPECT_EQ(data.FieldByName(u"FullName").AsString(), u"王五"_qs);
    // M is not taken as a sex text, so Sex is stored empty, and the 1899-12-30 birthday is stored
    // as null.
    EXPECT_EQ(data.FieldByName(u"Sex").AsString(), QString());
    EXPECT_TRUE(data.FieldByName(u"Birthday").IsNull());
    // One call before the first row and one after each of the four data rows.
    EXPECT_EQ(progress, (TProgress{{4, 0}, {4, 1}, {4, 2}, {4, 3}, {4, 4}}));
    // The import has enabled the data set's controls again.
    EXPECT_FALSE(data.ControlsDisabled());

    // A field's size doesn't cut the text; a date-time text keeps its date.
    TybImportedCDSData table;
    table.Append();
    const QString longName(300, u'名');
    table.SetFieldText(u"FullName"_qs, longName);
    table.SetFieldText(u"Birthday"_qs, u"2001-02-03 10:20:30"_qs);
    table.Post();
    EXPECT_EQ(table.Data().FieldByName(u"FullName").AsString(), longName);
    EXPECT_EQ(table.Data().FieldByName(u"Birthday").AsDateTime(), EncodeDate(2001, 2, 3));
}

// Each failure text names the file type and the path. In the last part, 备注 is mapped to Foo, which
// the table lacks. The import fails at 丙, the first row whose 备注 has text. 甲 and 乙 stay posted,
// and the set is back in browse state.
TEST(ContactImport, FailuresNameTheFileAndKeepThePostedRecords) {
    const TempDir dir;
    const QString missing = dir.filePath(u"无.csv"_qs);
    const QString blank = WriteGbk(dir, u"blank.csv"_qs, u"\r\n  \r\n\t\n"_qs);
    const QString comments =
        WriteGbk(dir, u"c.csv"_qs, u"姓名,手机,备注\n甲,1,\n乙,2,\n丙,3,说明\n丁,4,\n"_qs);
    const QString emptySheet = Fixture(u"empty-first-sheet.xls"_qs);
    struct Case {
        std::function<void(TybAddressBookImport&)> run;
        QString message;
    };
    const QStringList map{u"FullName=姓名"_qs, u"Mobile=手机"_qs};
    const Case cases[] = {
        {[&](TybAddressBookImport& b) { b.ImportCSV(missing, map); },
         u"CSV文件“"_qs + missing + u"”导入失败，文件不存在"_qs},
        {[&](TybAddressBookImport& b) { b.ImportCSV(blank, map); },
         u"CSV文件“"_qs + blank + u"”导入失败，文件内容为空"_qs},
        {[&](TybAddressBookImport& b) { b.ImportXLS(emptySheet, map); },
         u"Excel文件“"_qs + emptySheet + u"”导入失败，文件为空"_qs},
        {[&](TybAddressBookImport& b) { b.PreviewXLS(missing, 1); },
         u"Excel文件“"_qs + missing + u"”导入失败，文件不存在"_qs},
    };
    for (const Case& c : cases) {
        TybAddressBookImport book;
        EXPECT_EQ(RaisedMessage([&] { c.run(book); }), c.message);
        EXPECT_FALSE(book.Data().ControlsDisabled());
    }

    TybAddressBookImport book;
    const QString message = RaisedMessage([&] {
        book.ImportCSV(comments, {u"FullName=姓名"_qs, u"Mobile=手机"_qs, u"Foo=备注"_qs});
    });
    const QString prefix = u"CSV文件“"_qs + comments + u"”导入失败，"_qs;
    EXPECT_TRUE(message.startsWith(prefix) && message.size() > prefix.size())
        << message.toStdString();
    TClientDataSet& data = book.Data();
    EXPECT_FALSE(data.ControlsDisabled());
    EXPECT_EQ(data.State(), dsBrowse);
    ASSERT_EQ(data.RecordCount(), 2);
    data.First();
    EXPECT_EQ(data.FieldByName(u"FullName").AsString(), u"甲"_qs);
    data.Next();
    EXPECT_EQ(data.FieldByName(u"FullName").AsString(), u"乙"_qs);
}

TEST(ContactXls, UsedRangeOfTheFirstSheetAndCellTexts) {
    TybXLSFile file;
    file.LoadFromFile(Fixture(u"contacts.xls"_qs));
    // The columns span the first sheet's used range. An empty header becomes F2, an empty row
    // reads as |||, and the numeric cell reads as 0.5.
    EXPECT_EQ(file.ColumnNames(), (QStringList{u"姓名"_qs, u"F2"_qs, u"手机"_qs, u"生日"_qs}));
    ASSERT_EQ(file.RowCount(), 3);
    EXPECT_EQ(Rows(file), (QStringList{u"张三||13900000001|1990-05-17"_qs, u"|||"_qs,
                                       u"李四|0.5|13900000002|"_qs}));
    // A second load does nothing.
    file.LoadFromFile(Fixture(u"empty-first-sheet.xls"_qs));
    EXPECT_EQ(file.RowCount(), 3);

    TybAddressBookImport book;
    book.ImportXLS(Fixture(u"contacts.xls"_qs),
                   {u"FullName=姓名"_qs, u"Mobile=手机"_qs, u"Birthday=生日"_qs});
    TClientDataSet& data = book.Data();
    // The empty middle row is not imported, leaving 张三 and 李四.
    ASSERT_EQ(data.RecordCount(), 2);
    data.First();
    EXPECT_EQ(data.FieldByName(u"Mobile").AsString(), u"13900000001"_qs);
    EXPECT_EQ(data.FieldByName(u"Birthday").AsDateTime(), EncodeDate(1990, 5, 17));
    data.Next();
    EXPECT_EQ(data.FieldByName(u"FullName").AsString(), u"李四"_qs);
    EXPECT_EQ(data.FieldByName(u"Mobile").AsString(), u"13900000002"_qs);
}

// The reader's answer comes through a pipe in pieces while the reader still writes: a sheet
// of several megabytes, with texts long enough to straddle the pieces, arrives cell for cell.
TEST(ContactXls, LargeSheetsArriveWhole) {
    const TempDir dir;
    TXlsSheet written;
    for (int r = 0; r < 20'000; ++r) {
        QStringList row;
        // Cell lengths vary with r and c, and every 97th row has cells of up to 3000 characters.
        // The row number at each cell's end keeps every row's texts distinct.
        for (int c = 0; c < 10; ++c)
            row.append(QString(1 + (r * 7 + c * 131) % (r % 97 == 0 ? 3000 : 40),
                               QChar(u'甲' + (r + c) % 50)) +
                       QString::number(r));
        written.Rows.push_back(row);
    }
    const QString path = dir.write(u"large.xls"_qs, BuildXlsWorkbook(written));
    const std::vector<QStringList> read = ReadXlsSheet(path);
    ASSERT_EQ(read.size(), written.Rows.size());
    // ASSERT stops at the first row that differs, naming it.
    for (std::size_t r = 0; r < read.size(); ++r)
        ASSERT_EQ(read[r], written.Rows[r]) << "row " << r;
}

TEST(ContactPreview, StringColumnsUpToTheLimit) {
    const TempDir dir;
    const QString csv = WriteGbk(dir, u"a.csv"_qs, u"姓名,手机\n甲,1\n乙,2\n丙,3\n"_qs);
    TybAddressBookImport book;
    // Limit 2 gives two records, -1 all three, and 0 none. The field layout is the same in every
    // case.
    for (const auto& [limit, count] : {std::pair{2, 2}, std::pair{-1, 3}, std::pair{0, 0}}) {
        const auto preview = book.PreviewCSV(csv, limit);
        ASSERT_EQ(preview->FieldCount(), 2);
        EXPECT_EQ(preview->FieldNames(), (QStringList{u"姓名"_qs, u"手机"_qs}));
        EXPECT_EQ(preview->Field(1).DataType(), ftString);
        // Every preview column is a string field of size 2000.
        EXPECT_EQ(preview->Field(1).Size(), 2000);
        EXPECT_EQ(preview->RecordCount(), count);
    }
    const auto preview = book.PreviewCSV(csv, -1);
    preview->Last();
    EXPECT_EQ(preview->FieldByName(u"手机").AsString(), u"3"_qs);

    const auto sheet = book.PreviewXLS(Fixture(u"contacts.xls"_qs), -1);
    EXPECT_EQ(sheet->FieldNames(), (QStringList{u"姓名"_qs, u"F2"_qs, u"手机"_qs, u"生日"_qs}));
    EXPECT_EQ(sheet->RecordCount(), 3);
}

// Text GBK can't hold (emoji, rarer characters) is written in UTF-8 behind a byte-order
// mark rather than as '?', and reads back whole.
TEST(ContactCsvExport, TextOutsideGbkGoesOutAsUtf8) {
    const TempDir dir;
    TybImportedCDSData source;
    TClientDataSet& ds = source.Data();
    ds.Append();
    // 𠮷 and the emoji have no GBK form.
    ds.FieldByName(u"FullName").SetAsString(u"王𠮷"_qs);
    ds.FieldByName(u"NickName").SetAsString(u"小王😀"_qs);
    ds.FieldByName(u"Mobile").SetAsString(u"13900000099"_qs);
    ds.Post();
    TybAddressBookImport book;
    const QString path = dir.filePath(u"a.csv"_qs);
    book.ExportCSV(path, ds);
    // The byte-order mark comes before the header, so the whole file is UTF-8 and not only the
    // lines that need it.
    EXPECT_TRUE(test::readFile(path).startsWith("\xEF\xBB\xBF姓名,昵称,"));
    TybAddressBookImport back;
    back.ImportCSV(path, {u"FullName=姓名"_qs, u"NickName=昵称"_qs, u"Mobile=移动电话"_qs});
    ASSERT_EQ(back.Data().RecordCount(), 1);
    back.Data().First();
    EXPECT_EQ(back.Data().FieldByName(u"FullName").AsString(), u"王𠮷"_qs);
    EXPECT_EQ(back.Data().FieldByName(u"NickName").AsString(), u"小王😀"_qs);
}

TEST(ContactCsvExport, FixedCaptionsGbkAndRoundTrip) {
    const TempDir dir;
    TybImportedCDSData source;
    TClientDataSet& ds = source.Data();
    ds.Append();
    ds.FieldByName(u"FullName").SetAsString(u"张 三"_qs);
    ds.FieldByName(u"NickName").SetAsString(QString());
    ds.FieldByName(u"Sex").SetAsString(u"男"_qs);
    ds.FieldByName(u"Mobile").SetAsString(u"13900000001"_qs);
    ds.FieldByName(u"Phone").SetAsString(u"010-1234,5678"_qs);
    ds.FieldByName(u"Birthday").SetAsDateTime(EncodeDate(1990, 5, 17));
    ds.FieldByName(u"Company").SetAsString(u"说\"好\""_qs);
    ds.FieldByName(u"Comment").SetAsString(u"a\tb"_qs);
    ds.Post();
    TybAddressBookImport book;
    TProgress progress;
    book.OnProgress = Recorder(progress);
    const QString path = dir.filePath(u"通讯录.csv"_qs);
    book.ExportCSV(path, ds);
    // Fields with a space, comma, quote or tab are quoted with their quotes doubled. Empty fields
    // stay bare, and the date is written as YYYY-MM-DD.
    EXPECT_EQ(test::readFile(path),
              toGbk(u"姓名,昵称,性别,移动电话,固定电话,生日,公司,部门,职务,备注\r\n"
                    "\"张 三\",,男,13900000001,\"010-1234,5678\",1990-05-17,\"说\"\"好\"\"\",,,"
                    "\"a\tb\"\r\n"_qs));
    // (1, 0) before the single record and (1, 1) after it.
    EXPECT_EQ(progress, (TProgress{{1, 0}, {1, 1}}));

    const QStringList captions{u"FullName=姓名"_qs,   u"NickName=昵称"_qs,   u"Sex=性别"_qs,
                               u"Mobile=移动电话"_qs, u"Phone=固定电话"_qs,  u"Birthday=生日"_qs,
                               u"Company=公司"_qs,    u"Department=部门"_qs, u"Duty=职务"_qs,
                               u"Comment=备注"_qs};
    TybAddressBookImport back;
    back.ImportCSV(path, captions);
    ASSERT_EQ(back.Data().RecordCount(), 1);
    ds.First();
    back.Data().First();
    // Every field round-trips as text, including Department and Duty, which were never set.
    for (int i = 0; i < ds.FieldCount(); ++i)
        EXPECT_EQ(back.Data().Field(i).AsString(), ds.Field(i).AsString())
            << ds.Field(i).FieldName().toStdString();

    // A target open in an office program is refused and left as it was.
    dir.write(u".~lock.通讯录.csv#"_qs, "lock");
    // A .~lock.<name># file beside the target is what makes the export treat it as open.
    const QString earlier = dir.write(u"通讯录.csv"_qs, "earlier");
    EXPECT_EQ(RaisedMessage([&] { book.ExportCSV(earlier, ds); }),
              u"导出CSV文件“"_qs + earlier + u"”失败，文件已经打开，请先关闭该文件"_qs);
    EXPECT_EQ(test::readFile(earlier), "earlier");

    // A dataset without the contact fields fails before the earlier file is touched.
    TClientDataSet other;
    other.FieldDefs().Add(u"FullName"_qs, ftString, 20);
    other.CreateDataSet();
    const QString kept = dir.write(u"旧.csv"_qs, "kept");
    EXPECT_TRUE(RaisedMessage([&] {
                    book.ExportCSV(kept, other);
                }).startsWith(u"导出CSV文件“"_qs + kept + u"”失败，"_qs));
    EXPECT_EQ(test::readFile(kept), "kept");

    // A disk too full for the export fails it and keeps the earlier file.
    {
        // Caps written files at 64 bytes, so the write fails with EFBIG. The earlier content is
        // still there afterwards.
        const test::ScopedFileSizeLimit fullDisk(64);
        EXPECT_EQ(RaisedMessage([&] { book.ExportCSV(kept, ds); }),
                  u"导出CSV文件“"_qs + kept + u"”失败，"_qs + qt_error_string(EFBIG));
    }
    EXPECT_EQ(test::readFile(kept), "kept");

    // A failed write leaves no file behind.
    const QString inMissingFolder = dir.filePath(u"无/通讯录.csv"_qs);
    EXPECT_TRUE(RaisedMessage([&] {
                    book.ExportCSV(inMissingFolder, ds);
                }).startsWith(u"导出CSV文件“"_qs + inMissingFolder + u"”失败，"_qs));
    EXPECT_FALSE(QFileInfo::exists(inMissingFolder));

    // A folder named as the file is no file open elsewhere: the write fails with its reason.
    const QString folder = dir.filePath(u"夹.csv"_qs);
    // A directory stands at the target path.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString onFolder = RaisedMessage([&] { book.ExportCSV(folder, ds); });
    EXPECT_TRUE(onFolder.startsWith(u"导出CSV文件“"_qs + folder + u"”失败，"_qs));
    EXPECT_FALSE(onFolder.contains(u"文件已经打开"_qs)) << onFolder.toStdString();
    // QDir::Files leaves out hidden entries such as the lock file. So this list shows that no
    // failed export left a regular file behind.
    QStringList files = QDir(dir.path()).entryList(QDir::Files);
    files.sort();
    EXPECT_EQ(files, (QStringList{u"旧.csv"_qs, u"通讯录.csv"_qs}));
}

// Writes one sheet of the display labels and then one row per record; an empty value reads back
// empty. Progress reports 0 first and then each of the two rows.
TEST(ContactXlsExport, OneSheetOfLabelsAndTexts) {
    const TempDir dir;
    TClientDataSet ds;
    ds.FieldDefs().Add(u"FullName"_qs, ftString, 20);
    ds.FieldDefs().Add(u"Mobile"_qs, ftString, 20);
    ds.CreateDataSet();
    ds.FieldByName(u"FullName").SetDisplayLabel(u"姓名"_qs);
    ds.FieldByName(u"Mobile").SetDisplayLabel(u"手机"_qs);
    for (const auto& [name, mobile] :
         {std::pair{u"张三"_qs, u"13900000001"_qs}, std::pair{u"李四"_qs, QString()}}) {
        ds.Append();
        ds.FieldByName(u"FullName").SetAsString(name);
        ds.FieldByName(u"Mobile").SetAsString(mobile);
        ds.Post();
    }
    const QString path = dir.filePath(u"a.xls"_qs);
    TProgress progress;
    TybXLSFile().ExportDataSet(ds, path, Recorder(progress));
    const test::TXlsContent content = test::ReadXls(path);
    ASSERT_EQ(content.Error, FREEXL_OK);
    EXPECT_EQ(content.SheetNames, QStringList{u"BrellowQuillet"_qs});
    ASSERT_EQ(content.Rows.size(), 3u);
    EXPECT_EQ(content.Rows[0], (QStringList{u"姓名"_qs, u"手机"_qs}));
    EXPECT_EQ(content.Rows[1], (QStringList{u"张三"_qs, u"13900000001"_qs}));
    EXPECT_EQ(content.Rows[2], (QStringList{u"李四"_qs, QString()}));
    EXPECT_EQ(progress, (TProgress{{2, 0}, {2, 1}, {2, 2}}));
}

// An address book in memory.
class FakeWab : public IWabSource {
public:
    // Each contents row is an entry id with a number. entries maps ids to their properties, and
    // Open records the path it was given and that file's bytes.
    std::vector<TWabContentsRow> rows;
    std::map<QByteArray, std::vector<TWabProperty>> entries;
    QString opened;
    QByteArray openedBytes;

    void Open(const QString& fileName) override {
        opened = fileName;
        openedBytes = test::readFile(fileName);
    }
    std::vector<TWabContentsRow> Contents() override { return rows; }
    // std::map::operator[] adds an empty list for an unknown id, so row b gets no properties.
    std::vector<TWabProperty> Properties(const QByteArray& id) override { return entries[id]; }
};

// Builds a PT_STRING8 property from raw bytes.
TWabProperty Text(quint32 tag, const char* text) {
    return {tag, PT_STRING8, QByteArray(text)};
}

TEST(ContactWab, PropertiesMapIntoTheTable) {
    auto source = std::make_unique<FakeWab>();
    FakeWab& wab = *source;
    // Of the three rows, only a becomes a record; c has a name but no mobile.
    wab.rows = {{"a", 6}, {"b", 8}, {"c", 6}};
    wab.entries["a"] = {Text(PR_DISPLAY_NAME, "\xD5\xC5\xC8\xFD"),  // 张三 in GBK
                        Text(PR_MOBILE_TELEPHONE_NUMBER, "13900000001"),
                        {PR_GENDER, PT_I2, 2},
                        Text(PR_HOME2_TELEPHONE_NUMBER, "1"),
                        Text(PR_HOME_TELEPHONE_NUMBER, ""),
                        Text(PR_BUSINESS2_TELEPHONE_NUMBER, "3"),
                        Text(PR_BUSINESS_TELEPHONE_NUMBER, "")};
    wab.entries["c"] = {Text(PR_DISPLAY_NAME, "x")};
    const TempDir dir;
    const QString book = dir.write(u"me.wab"_qs, "wab contents");
    const QString userBak = dir.write(u"me.bak"_qs, "user file");

    TybImportedCDSData data;
    TProgress progress;
    QString workingCopy;  // the fake source dies with the file, so its path is kept here
    {
        TybWABFile file(std::move(source));
        file.Open(book);
        EXPECT_EQ(wab.openedBytes, "wab contents");
        workingCopy = wab.opened;
        // The source is given a copy of the book in another folder, not the user's file.
        EXPECT_NE(QFileInfo(workingCopy).absolutePath(), QFileInfo(book).absolutePath());
        EXPECT_TRUE(QFileInfo::exists(file.WorkingCopy()));
        file.Read(data, Recorder(progress));
    }
    // The working copy goes with the file object, and the user's me.bak beside the book keeps its
    // content.
    EXPECT_FALSE(QFileInfo::exists(workingCopy));
    EXPECT_EQ(test::readFile(userBak), "user file");
    // One call before the first row and one after each of the three rows, including the two that
    // were not posted.
    EXPECT_EQ(progress, (TProgress{{3, 0}, {3, 1}, {3, 2}, {3, 3}}));
    ASSERT_EQ(data.Data().RecordCount(), 1);
    data.Data().First();
    EXPECT_EQ(data.Data().FieldByName(u"FullName").AsString(), u"张三"_qs);
    // Gender 2 reads as 男. Below, 1 reads as 女 and any other value as empty.
    EXPECT_EQ(data.Data().FieldByName(u"Sex").AsString(), u"男"_qs);
    // Phone takes the second business number because the first one is empty.
    EXPECT_EQ(data.Data().FieldByName(u"Phone").AsString(), u"3"_qs);

    struct Case {
        TWabProperty property;
        QString text;
    };
    const QDateTime utc(QDate(2020, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
    // A 4-byte binary value shows its size and its bytes in reverse order as hex; a 3-byte one
    // shows only the size. Unknown types name their hex tag, and system times are shown in local
    // time.
    const Case cases[] = {
        {{PR_GENDER, PT_I2, 1}, u"女"_qs},
        {{PR_GENDER, PT_I2, 7}, QString()},
        {{0x10000003, PT_LONG, 42}, u"42"_qs},
        {{0x10000005, PT_DOUBLE, 1.5}, u"1.5"_qs},
        {{0x1000000B, PT_BOOLEAN, true}, u"1"_qs},
        {{0x1000000A, PT_ERROR, 0x8004010F}, QString()},
        {{0x10000102, PT_BINARY, QByteArray("\x01\x02\x03\x04", 4)},
         u"[Binary - Size: 4 bytes] (04030201)"_qs},
        {{0x10000102, PT_BINARY, QByteArray("\x01\x02\x03", 3)}, u"[Binary - Size: 3 bytes]"_qs},
        {{0x1000001F, 0x1F, u"x"_qs}, u"[Unknown type 1f]"_qs},
        {{PR_BIRTHDAY, PT_SYSTIME, utc}, DateTimeToStr(FromQDateTime(utc.toLocalTime()))},
    };
    // Uses the tag as the failure label.
    for (const Case& c : cases)
        EXPECT_EQ(WabValueToText(c.property), c.text) << c.property.Tag;
}

// Item 1 has a mobile and is posted; item 2 has none and is skipped. Phone takes the business
// number over the home one, and Title fills Duty.
TEST(ContactOutlook, ItemsWithAMobileArePosted) {
    class FakeOutlook : public IOutlookContacts {
    public:
        int Count() override { return 2; }
        QVariant Property(int item, const QString& name) override {
            if (name == u"FullName") return item == 1 ? u"张三"_qs : u"李四"_qs;
            if (name == u"MobileTelephoneNumber" && item == 1) return u"13900000001"_qs;
            if (name == u"Birthday") return QVariant::fromValue(EncodeDate(1990, 5, 17));
            if (name == u"HomeTelephoneNumber") return u"1"_qs;
            if (name == u"BusinessTelephoneNumber") return u"2"_qs;
            if (name == u"Title") return u"经理"_qs;
            return QString();
        }
    };
    TybAddressBookImport book;
    // OutlookSource is a factory, so the test can hand in the fake instead of the real source.
    book.OutlookSource = [] { return std::make_unique<FakeOutlook>(); };
    TProgress progress;
    book.OnProgress = Recorder(progress);
    book.ImportOutlook();
    TClientDataSet& data = book.Data();
    ASSERT_EQ(data.RecordCount(), 1);
    data.First();
    EXPECT_EQ(data.FieldByName(u"FullName").AsString(), u"张三"_qs);
    EXPECT_EQ(data.FieldByName(u"Birthday").AsDateTime(), EncodeDate(1990, 5, 17));
    EXPECT_EQ(data.FieldByName(u"Phone").AsString(), u"2"_qs);
    EXPECT_EQ(data.FieldByName(u"Duty").AsString(), u"经理"_qs);
    // One call before the first item and one after each of the two items, including the one that
    // was skipped.
    EXPECT_EQ(progress, (TProgress{{2, 0}, {2, 1}, {2, 2}}));
}

// Each source fails with its own text and keeps the record imported before. The cases are: no WAB
// file registered, a registered WAB file on a machine without the WAB reader, and no contacts
// application.
TEST(ContactSourcesHere, AddressBookAndOutlookFailHonestly) {
    const test::ScopedSettingsRoot settings;
    const TempDir dir;
    TybAddressBookImport book;
    book.ImportCSV(WriteGbk(dir, u"a.csv"_qs, u"姓名,手机\n张三,13900000001\n"_qs),
                   {u"FullName=姓名"_qs, u"Mobile=手机"_qs});
    auto unchanged = [&] {
        EXPECT_EQ(book.Data().RecordCount(), 1);
        EXPECT_FALSE(book.Data().ControlsDisabled());
    };
    EXPECT_EQ(RaisedMessage([&] { book.ImportDefaultWAB(); }), u"找不到Windows 通讯薄文件"_qs);
    unchanged();

    const QString wab = dir.write(u"me.wab"_qs, "wab");
    {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(u"\\Software\\Microsoft\\WAB\\WAB4\\Wab File Name", true));
        // The key's default value names the WAB file the default import looks for.
        registry.WriteString(u""_qs, wab);
    }
    EXPECT_EQ(RaisedMessage([&] { book.ImportDefaultWAB(); }),
              u"WAB文件“"_qs + wab + u"”导入失败，本机没有安装Windows 通讯薄"_qs);
    unchanged();
    // Only a.csv and me.wab are in the folder, so the failed WAB import left no working copy
    // there.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{u"a.csv"_qs, u"me.wab"_qs}));

    EXPECT_EQ(RaisedMessage([&] { book.ImportOutlook(); }),
              u"联系人导入失败，Office Outlook未正确安装"_qs);
    unchanged();
    EXPECT_EQ(TybAddressBookImport::CaptionSynonyms.size(), 28u);
}

// The XLS is damaged two ways: truncated at 0, 8, 511 and 600 bytes, at half size and one byte
// short; and with one byte XOR 0x5A at every 97th offset. Damage may go unnoticed, but any raised
// text must name the file, and more than six must fail.
TEST(ContactFiles, DamagedFilesGiveTheFailureText) {
    const TempDir dir;
    const QByteArray workbook = test::readFile(Fixture(u"contacts.xls"_qs));
    const QByteArray csv = toGbk(u"姓名,手机\r\n张三,\"139\r\n李四,13900000002\r\n"_qs);
    std::vector<QByteArray> damaged;
    for (const qsizetype size : {qsizetype{0}, qsizetype{8}, qsizetype{511}, qsizetype{600},
                                 workbook.size() / 2, workbook.size() - 1})
        damaged.push_back(workbook.left(size));
    for (qsizetype at = 0; at < workbook.size(); at += 97) {
        QByteArray flipped = workbook;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
        damaged.push_back(flipped);
    }
    const QStringList map{u"FullName=姓名"_qs, u"Mobile=手机"_qs};
    int failed = 0;
    for (std::size_t i = 0; i < damaged.size(); ++i) {
        const QString path = dir.write(u"d%1.xls"_qs.arg(i), damaged[i]);
        const QString message = RaisedMessage([&] {
            TybAddressBookImport book;
            book.ImportXLS(path, map);
            book.PreviewXLS(path, -1);
        });
        if (message != u"(nothing raised)"_qs) {
            ++failed;
            EXPECT_TRUE(message.startsWith(u"Excel文件“"_qs + path + u"”导入失败，"_qs))
                << message.toStdString();
        }
    }
    EXPECT_GT(failed, 6);

    // A directory that points into the workbook stream: freexl would read past its buffers.
    QByteArray redirected = workbook;
    redirected[0x30] = 0;
    const QString pointed = dir.write(u"dir.xls"_qs, redirected);
    // This single change must give error code -13 with the file named.
    EXPECT_EQ(RaisedMessage([&] { TybAddressBookImport().ImportXLS(pointed, map); }),
              u"Excel文件“"_qs + pointed + u"”导入失败，读取Excel文件出错，错误代码 -13"_qs);

    // Every prefix of a CSV whose quote never closes. Not raising is allowed, but any raised text
    // must name the file.
    for (qsizetype size = 0; size <= csv.size(); ++size) {
        const QString path = dir.write(u"c.csv"_qs, csv.left(size));
        const QString message = RaisedMessage([&] {
            TybAddressBookImport book;
            book.ImportCSV(path, map);
            book.PreviewCSV(path, -1);
        });
        if (message != u"(nothing raised)"_qs) {
            EXPECT_TRUE(message.startsWith(u"CSV文件“"_qs + path + u"”导入失败，"_qs))
                << message.toStdString();
        }
    }
}

// Each seed must come back as an import failure with its specific reason, and the test goes on to
// the next one.
TEST(ContactFiles, HostileWorkbooksAreRefusedWithAReasonAndTheCallerLivesOn) {
    const QString prefix = u"读取Excel文件出错，"_qs;
    struct TCase {
        const char* Seed;
        QString Reason;
    };
    // Seed files come from a folder set at build time.
    for (const TCase& c : {
             // freexl frees past its cell array: the reader program dies, not this one.
             TCase{"xls_freexl_destroy_cell_overflow.xls", u"文件已损坏"_qs},
             TCase{"xls_freexl_dir_name_overread.xls", u"错误代码 -20"_qs},
             TCase{"xls_freexl_legacy_label_overread.xls", u"错误代码 -10"_qs},
             // 5.6 KB that claim 65,536 x 256 cells.
             TCase{"extent_out_of_proportion.xls", u"工作表的行列数与文件的大小不符"_qs},
         }) {
        const QString path = QStringLiteral(YB_XLS_SEEDS "/") + QString::fromUtf8(c.Seed);
        EXPECT_EQ(RaisedMessage([&] { TybAddressBookImport().PreviewXLS(path, 10); }),
                  u"Excel文件“"_qs + path + u"”导入失败，"_qs + prefix + c.Reason)
            << c.Seed;
    }
}

}  // namespace
}  // namespace yb
