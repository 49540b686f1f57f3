/*
 * Checks the Excel export of TybAddressBookImport against what ReadXls reads back from the written
 * file. Contacts builds a two-field dataset in which only FullName has a display label, which
 * shows how each header is chosen. The second test covers the wrapped failure message, the
 * untouched earlier file and the row limit of one sheet.
 */
#include "client/messaging/importexport/ybAddressBookImport.h"

#include "client/shell/FormKitTestSupport.h"
#include "support/TestSupport.h"
#include "support/XlsReadBack.h"

#include "platform/data/DBClient.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace yb {
namespace {

using test::RaisedMessage;
using test::ReadXls;
using test::TempDir;

// Builds FullName and Mobile, labels only FullName, and appends count records with the same name
// and mobiles counting up from 13900000000, so record 30 of 30 holds 13900000029.
void Contacts(TClientDataSet& ds, int count, const QString& text = u"张三"_qs) {
    ds.FieldDefs().Add(u"FullName"_qs, ftString, 2000);
    ds.FieldDefs().Add(u"Mobile"_qs, ftString, 50);
    ds.CreateDataSet();
    ds.FieldByName(u"FullName").SetDisplayLabel(u"姓名"_qs);
    for (int i = 0; i < count; ++i) {
        ds.Append();
        ds.FieldByName(u"FullName").SetAsString(text);
        ds.FieldByName(u"Mobile").SetAsString(QString::number(13900000000LL + i));
        ds.Post();
    }
}

TEST(ExportXls, HeadersAreLabelsOrEntriesAndRowsHoldTheFields) {
    const TempDir dir;
    TClientDataSet ds;
    const QString longText = QString(400, QChar(u'长'));
    Contacts(ds, 30, longText);  // more than one record's worth of strings
    std::vector<std::pair<int, int>> progress;
    TybAddressBookImport book;
    book.OnProgress = [&](int total, int position) { progress.emplace_back(total, position); };
    const QString file = dir.filePath(u"通讯录.xls"_qs);
    // The header takes FullName's label, the unknown entry 备注 as written and Mobile under its own
    // name; the unknown column stays empty in every data row.
    book.ExportXLS(file, ds, u"FullName,备注,Mobile"_qs);
    const test::TXlsContent content = ReadXls(file);
    ASSERT_EQ(content.Error, FREEXL_OK);
    ASSERT_EQ(content.Rows.size(), 31u);
    EXPECT_EQ(content.Rows[0], (QStringList{u"姓名"_qs, u"备注"_qs, u"Mobile"_qs}));
    EXPECT_EQ(content.Rows[1], (QStringList{longText, QString(), u"13900000000"_qs}));
    EXPECT_EQ(content.Rows[30], (QStringList{longText, QString(), u"13900000029"_qs}));
    // Total stays the record count while the position runs from 0 to 30, one call more than there
    // are records.
    ASSERT_EQ(progress.size(), 31u);
    EXPECT_EQ(progress.front(), std::make_pair(30, 0));
    EXPECT_EQ(progress.back(), std::make_pair(30, 30));

    // No columns: the empty workbook.
    book.ExportXLS(file, ds, QString());
    const test::TXlsContent empty = ReadXls(file);
    ASSERT_EQ(empty.Error, FREEXL_OK);
    EXPECT_TRUE(empty.Rows.empty());
}

TEST(ExportXls, FailuresAreWrappedAndLeaveAnEarlierFileAsItWas) {
    const TempDir dir;
    const QString file = dir.write(u"备份.xls"_qs, "earlier");
    TClientDataSet full;
    Contacts(full, 65535);
    TClientDataSet tooMany;
    // 65535 records plus the header row fill a sheet exactly; one record more cannot fit.
    Contacts(tooMany, 65536);
    // A path below an existing file, so its folder cannot exist.
    const QString notAFolder = dir.filePath(u"备份.xls/x.xls"_qs);
    struct Case {
        QString file;
        TClientDataSet* data;
    };
    // Both failures must raise one message: the fixed prefix naming the file, then a cause after
    // it.
    for (const Case& c : {Case{file, &tooMany}, Case{notAFolder, &full}}) {
        const QString message = RaisedMessage(
            [&] { TybAddressBookImport().ExportXLS(c.file, *c.data, u"FullName"_qs); });
        EXPECT_TRUE(message.startsWith(u"导出Excel文件“"_qs + c.file + u"”失败，"_qs))
            << message.toStdString();
        EXPECT_GT(message.size(), (u"导出Excel文件“"_qs + c.file + u"”失败，"_qs).size());
    }
    QFile earlier(file);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "earlier");
    // Neither failure may overwrite the earlier file or leave another file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"备份.xls"_qs});

    // The most one sheet holds.
    TybAddressBookImport().ExportXLS(file, full, u"FullName"_qs);
    EXPECT_EQ(ReadXls(file).Rows.size(), 65536u);
}

}  // namespace
}  // namespace yb
