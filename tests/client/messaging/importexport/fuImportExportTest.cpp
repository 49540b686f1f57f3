/*
 * Drives the TfmImportExport window end to end against a demo server, signed in as an
 * administrator with six contacts and the groups 客户 and 同事. The tests choose a type, open files
 * through queued file-dialog answers, edit the column-mapping grid with mouse and keys, import
 * into the result page, and then save, choose receivers or export. WizardTest collects exception
 * messages shown by the window in hooked_; message boxes are read from boxes_ and server-side
 * effects are counted with SQL. MappingGridTest opens a two-row CSV before each test, so every
 * keyboard case starts from the automatic mapping.
 */
#include "client/messaging/importexport/fuImportExport.h"

#include "client/messaging/uProgress.h"
#include "lib/UIclassic/utlEditer.h"
#include "lib/UIclassic/utlSMSGrid.h"
#include "lib/mivra/mvRuntimeIntf.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/FileDialog.h"
#include "platform/win/GbkCodec.h"
#include "platform/win/Registry.h"
#include "support/XlsReadBack.h"
#include "tests/client/messaging/MessagingTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace yb {
namespace {

using test::Control;
using test::TempDir;

class WizardTest : public test::DemoServerTest {
protected:
    // HOME points into the temporary folder, and its Desktop is created so that an export given a
    // bare name has somewhere to go.
    WizardTest() : home_("HOME", dir_.filePath(u"home"_qs).toLocal8Bit()) {
        QDir().mkpath(dir_.filePath(u"home/Desktop"_qs));
        // The demo administrator: six contacts, groups "客户" and "同事".
        SignIn(u"13800138000"_qs, u"demo123"_qs);
        // Rethrows each reported error and keeps the message of an Exception. Other exception
        // types are not caught by this hook.
        SetExceptionHook([this](const std::exception_ptr& error) {
            try {
                std::rethrow_exception(error);
            } catch (const Exception& e) {
                hooked_ << e.Message();
            }
        });
    }
    // The hook captures this, so it is cleared before the fixture's lists are destroyed.
    ~WizardTest() override { SetExceptionHook({}); }

    // Files are written GBK-encoded, as the import expects to read them.
    QString Csv(const QString& name, const QString& text) { return dir_.write(name, toGbk(text)); }
    static void Click(QWidget& form, const char* name) {
        Control<QAbstractButton>(form, name).click();
    }
    static QString Text(QWidget& form, const char* name) {
        return Control<QAbstractButton>(form, name).text();
    }
    static QStringList Items(QListWidget& list) {
        QStringList items;
        for (int i = 0; i < list.count(); ++i)
            items << list.item(i)->text();
        return items;
    }
    static QStringList Column(TDataSet& ds, const char16_t* field) {
        QStringList values;
        for (ds.First(); !ds.Eof(); ds.Next())
            values << ds.FieldByName(field).AsString();
        return values;
    }
    // Chooses the type and goes on to its file page.
    static void ChooseType(TfmImportExport& form, const QString& text) {
        auto& list = Control<QListWidget>(form, "lstActionType");
        list.setCurrentRow(int(Items(list).indexOf(text)));
        Click(form, "btnNext");
    }
    // Opens a file through the dialog on the file page.
    void Open(TfmImportExport& form, const QString& path) {
        dialogs_.Answer(path);
        Click(form, "btnOpen");
    }
    // A CSV import up to the result page.
    void ImportCsv(TfmImportExport& form, const QString& path) {
        ChooseType(form, u"导入CSV格式文件"_qs);
        Open(form, path);
        Click(form, "btnNext");
    }
    // Edits one mapping row, found by its caption, and posts it. The tests observe the preview
    // refill and any message box that follow the post.
    void SetMapping(TfmImportExport& form, const QString& caption, const QString& column) {
        TClientDataSet& mapping = form.MappingData();
        ASSERT_TRUE(mapping.Locate(u"SysField", caption));
        mapping.Edit();
        mapping.FieldByName(u"ImportColumn").SetAsString(column);
        mapping.Post();
    }
    // Returns every selected field of every matching contact of the signed-in operator, flattened
    // row by row. The where text is pasted into the SQL as given.
    QStringList Stored(const QString& field, const QString& where) {
        TClientDataSet ds;
        OpenSql(QStringLiteral("select %1 from sms_Contactor where OperId = %2 and %3")
                    .arg(field, OperatorId(), where),
                ds);
        QStringList values;
        for (ds.First(); !ds.Eof(); ds.Next())
            for (int i = 0; i < ds.FieldCount(); ++i)
                values << ds.Field(i).AsString();
        return values;
    }

    TempDir dir_;
    test::ScopedEnv home_;
    TRecordedFileDialogs dialogs_;
    QStringList hooked_;
};

// Two contacts. The second has 未知 as its sex and no birthday, which the preview shows as empty
// values.
const QString kTwoRows =
    u"编号,姓名,手机号码,性别,生日\r\n"
    "A1,张三,13912345671,男,1990-05-17\r\n"
    "A2,李四,13912345672,未知,\r\n"_qs;

TEST_F(WizardTest, TypeListFollowsModeAndVersion) {
    struct Case {
        int Version;
        bool Receiver;
        QString Caption;
        QStringList Types;
    };
    // Version 6 drops the WAB, address book and Outlook imports. Receiver mode drops both exports
    // and titles the window 导入向导.
    const Case cases[] = {
        {6,
         false,
         u"导入和导出向导"_qs,
         {u"导入Excel格式文件"_qs, u"导入CSV格式文件"_qs, u"导出Excel格式文件"_qs,
          u"导出CSV格式文件"_qs}},
        {6, true, u"导入向导"_qs, {u"导入Excel格式文件"_qs, u"导入CSV格式文件"_qs}},
        {5,
         false,
         u"导入和导出向导"_qs,
         {u"导入Excel格式文件"_qs, u"导入CSV格式文件"_qs, u"导入WAB格式文件"_qs,
          u"导入Windows 通讯薄联系人"_qs, u"导入Office Outlook联系人"_qs, u"导出Excel格式文件"_qs,
          u"导出CSV格式文件"_qs}},
        {5,
         true,
         u"导入向导"_qs,
         {u"导入Excel格式文件"_qs, u"导入CSV格式文件"_qs, u"导入WAB格式文件"_qs,
          u"导入Windows 通讯薄联系人"_qs, u"导入Office Outlook联系人"_qs}},
    };
    for (const Case& c : cases) {
        const ScopedWindowsMajorVersion version(c.Version);
        const int mask = c.Receiver ? ReceiverModeTypeMask(WindowsMajorVersion())
                                    : SaveModeTypeMask(WindowsMajorVersion());
        TfmImportExport form(c.Receiver, mask);
        EXPECT_EQ(form.windowTitle(), c.Caption);
        auto& list = Control<QListWidget>(form, "lstActionType");
        EXPECT_EQ(Items(list), c.Types) << c.Version;
        EXPECT_EQ(list.currentRow(), 0);
        // The first row, the Excel import, starts current, and its description fills the memo.
        EXPECT_EQ(Control<QPlainTextEdit>(form, "memDescription").toPlainText(),
                  u"导入Excel格式文件"_qs);
    }
    // Changing the current row updates the memo at once, without pressing Next.
    TfmImportExport form(false, 99);
    Control<QListWidget>(form, "lstActionType").setCurrentRow(1);
    EXPECT_EQ(Control<QPlainTextEdit>(form, "memDescription").toPlainText(),
              u"可以在Foxmail、QQ、Outlook、本程序中导出通讯录到CSV文件后再导入"_qs);
}

TEST_F(WizardTest, FilePageFollowsTheType) {
    TfmImportExport form(false, 99);
    form.show();
    EXPECT_FALSE(Control<QPushButton>(form, "btnPrev").isEnabled());
    EXPECT_EQ(Text(form, "btnNext"), u"下一步(&N) >"_qs);
    auto& list = Control<QListWidget>(form, "lstActionType");
    QListWidgetItem* exportCsv = list.item(3);
    list.setCurrentItem(exportCsv);
    // A double click on a type moves on just as Next does.
    emit list.itemDoubleClicked(exportCsv);
    auto& edit = Control<QLineEdit>(form, "edtFileName");
    EXPECT_EQ(form.Page(), TWizardPage::File);
    EXPECT_EQ(Control<QLabel>(form, "lblFileName").text(), u"请选择导出的文件名:"_qs);
    // An export's name is typed, so the edit is writable and the mapping panel is hidden. An
    // import's name comes from the dialog, so the edit is read-only and the panel shows.
    EXPECT_FALSE(edit.isReadOnly());
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_TRUE(Control<QWidget>(form, "pnlSetting").isHidden());
    EXPECT_TRUE(Control<QPushButton>(form, "btnPrev").isEnabled());
    // A name of only spaces is refused: the wizard stays on the file page and puts the focus in
    // the edit.
    edit.setText(u"  "_qs);
    Click(form, "btnNext");
    EXPECT_EQ(form.Page(), TWizardPage::File);
    EXPECT_EQ(form.focusWidget(), &edit);
    Click(form, "btnPrev");
    EXPECT_EQ(form.Page(), TWizardPage::Type);
    edit.clear();
    ChooseType(form, u"导入Excel格式文件"_qs);
    EXPECT_EQ(Control<QLabel>(form, "lblFileName").text(), u"请选择导入的文件名:"_qs);
    EXPECT_TRUE(edit.isReadOnly());
    EXPECT_FALSE(Control<QWidget>(form, "pnlSetting").isHidden());
}

// The mapping grid edits without row numbers; the preview and the result select whole rows.
TEST_F(WizardTest, TheGridsOptions) {
    TfmImportExport form(false, 99);
    constexpr TgaDBGridOptions common = TSMSDbGrid::CommonOptions;
    const std::vector<std::pair<TSMSDbGrid*, TgaDBGridOptions>> grids = {
        {&form.dgGrdSetting(), common - dgIndicator + dgEditing},
        {&form.dbGrdOrigin(), common + dgRowSelect},
        {&form.dbgResult(), common + dgRowSelect + dgMultiSelect},
    };
    for (const auto& [grid, options] : grids)
        EXPECT_EQ(grid->Options(), options) << grid->objectName().toStdString();
}

TEST_F(WizardTest, OpeningACsvMapsItsColumnsAndFillsThePreview) {
    TfmImportExport form(false, 99);
    form.show();
    ChooseType(form, u"导入CSV格式文件"_qs);
    // Opening asks for exactly one Open dialog with the CSV filter.
    Open(form, Csv(u"两人.csv"_qs, kTwoRows));
    ASSERT_EQ(dialogs_.Requests().size(), 1U);
    EXPECT_EQ(dialogs_.Requests()[0].Kind, TFileDialogKind::Open);
    EXPECT_EQ(dialogs_.Requests()[0].Filter, u"CSV 文件(*.csv)|*.csv"_qs);
    // Column 1's pick list offers the file's captions in file order.
    EXPECT_EQ(form.dgGrdSetting().Columns()[1].PickList(),
              (QStringList{u"编号"_qs, u"姓名"_qs, u"手机号码"_qs, u"性别"_qs, u"生日"_qs}));
    EXPECT_EQ(
        Column(form.MappingData(), u"ImportColumn"),
        (QStringList{u"姓名"_qs, {}, u"性别"_qs, u"手机号码"_qs, {}, u"生日"_qs, {}, {}, {}, {}}));
    EXPECT_EQ(form.FieldMap(), (QStringList{u"FullName=姓名"_qs, u"Sex=性别"_qs,
                                            u"Mobile=手机号码"_qs, u"Birthday=生日"_qs}));
    EXPECT_EQ(Column(form.OriginData(), u"Sex"), (QStringList{u"男"_qs, QString()}));

    // A column the file has refills the preview without any message box.
    SetMapping(form, u"移动电话"_qs, u"编号"_qs);
    EXPECT_EQ(Column(form.OriginData(), u"Mobile"), (QStringList{u"A1"_qs, u"A2"_qs}));
    EXPECT_EQ(boxes_.Count(), 0U);
    // A column the file lacks shows one information box here, where RefillPreview alone throws
    // EImportFormat.
    SetMapping(form, u"固定电话"_qs, u"电话"_qs);
    ASSERT_EQ(boxes_.Count(), 1U);
    EXPECT_EQ(boxes_.Last().Text, u"要导入的文件格式错误，请修正后重试！"_qs);
    EXPECT_EQ(boxes_.Last().Caption, u"提示"_qs);
    EXPECT_EQ(boxes_.Last().Icon, TMsgIcon::Information);
    // The mapping has its ten rows only.
    form.MappingData().Last();
    EXPECT_ANY_THROW(form.MappingData().Append());
    EXPECT_EQ(form.MappingData().RecordCount(), 10);
}

// A birthday that reads as no date is left empty in the preview, as the import leaves it.
TEST_F(WizardTest, APreviewTakesBirthdaysAsTheImportDoes) {
    TfmImportExport form(false, 99);
    form.show();
    ChooseType(form, u"导入CSV格式文件"_qs);
    // 19900506 is not read as a date, so 乙's birthday is empty while the dashed dates are kept.
    Open(form, Csv(u"生日.csv"_qs, u"姓名,移动电话,生日\r\n"
                                   u"甲,13800000101,1990-05-06\r\n"
                                   u"乙,13800000102,19900506\r\n"
                                   u"丙,13800000103,1990-05-07\r\n"_qs));
    EXPECT_EQ(Column(form.OriginData(), u"FullName"), (QStringList{u"甲"_qs, u"乙"_qs, u"丙"_qs}));
    const QStringList birthdays = Column(form.OriginData(), u"Birthday");
    ASSERT_EQ(birthdays.size(), 3);
    EXPECT_FALSE(birthdays[0].isEmpty());
    EXPECT_TRUE(birthdays[1].isEmpty());
    EXPECT_FALSE(birthdays[2].isEmpty());
    // One file column may feed two fields: 姓名 now fills both FullName and NickName.
    SetMapping(form, u"昵称"_qs, u"姓名"_qs);
    EXPECT_EQ(Column(form.OriginData(), u"NickName"), (QStringList{u"甲"_qs, u"乙"_qs, u"丙"_qs}));
    EXPECT_EQ(boxes_.Count(), 0U);
}

TEST_F(WizardTest, ImportShowsTheResultMarkedWithTheGroups) {
    TfmImportExport form(false, 99);
    form.show();
    ImportCsv(form, Csv(u"两人.csv"_qs, kTwoRows));
    // After the import the label still reads 正在导入..., and the bar stands at its maximum.
    EXPECT_EQ(Control<QLabel>(form, "lblProgress").text(), u"正在导入..."_qs);
    const auto& bar = Control<QProgressBar>(form, "pbProgress");
    EXPECT_EQ(bar.value(), bar.maximum());
    EXPECT_EQ(form.Page(), TWizardPage::Result);
    EXPECT_EQ(form.ResultData().RecordCount(), 2);
    // Every imported row is marked. The marks are 1-based record numbers.
    EXPECT_EQ(form.MarkedRecords(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(Control<QPushButton>(form, "btnSelectAll").isEnabled());
    EXPECT_TRUE(Control<QPushButton>(form, "btnSelectNone").isEnabled());
    EXPECT_EQ(Text(form, "btnNext"), u"保存(&S)"_qs);
    EXPECT_EQ(form.dbgResult().DefaultRowHeight(), 18);
    auto& groups = Control<QComboBox>(form, "cmbGroup");
    const auto groupItems = [&] {
        QStringList items;
        for (int i = 0; i < groups.count(); ++i)
            items << groups.itemText(i);
        return items;
    };
    // The first, empty entry means no group. After it come the operator's groups, in the order
    // they are listed.
    EXPECT_EQ(groupItems(), (QStringList{QString(), u"客户"_qs, u"同事"_qs}));
    EXPECT_EQ(Control<QToolButton>(form, "btnAddGroup").toolTip(), u"添加分组"_qs);
    {
        // The hook runs on the modal dialog that btnAddGroup opens: it types the name and
        // confirms. The new group is added at the end of the combo.
        const ScopedModalHook hook([](QDialog& dialog) {
            Control<QLineEdit>(dialog, "edtName").setText(u"VIP"_qs);
            Control<QAbstractButton>(dialog, "btnOK").click();
        });
        Click(form, "btnAddGroup");
    }
    EXPECT_EQ(groupItems().last(), u"VIP"_qs);

    Click(form, "btnSelectNone");
    EXPECT_TRUE(form.MarkedRecords().empty());
    Click(form, "btnSelectAll");
    EXPECT_EQ(form.MarkedRecords().size(), 2U);
    // For a CSV import, Prev from the result page goes back to the file page.
    Click(form, "btnPrev");
    EXPECT_EQ(form.Page(), TWizardPage::File);
}

TEST_F(WizardTest, TheResultGridShowsEveryImportedRowThatFits) {
    TfmImportExport form(false, 99);
    form.show();
    ImportCsv(form, Csv(u"三人.csv"_qs, kTwoRows + u"A3,王五,13912345673,女,\r\n"_qs));
    ASSERT_EQ(form.Page(), TWizardPage::Result);
    TSMSDbGrid& grid = form.dbgResult();
    // The page has room for all three rows, so the view starts at the top and shows each one.
    // RowCount also counts the title row.
    ASSERT_GE(grid.DbView().VisibleCount(), 3) << "the page has room for the rows";
    EXPECT_EQ(grid.DbView().TopIndex(), 0);
    EXPECT_EQ(grid.DbView().ShownRows(), 3);
    EXPECT_EQ(grid.RowCount(), 4) << "titles and three rows";
}

TEST_F(WizardTest, ExcelImportFindsTheMobileColumn) {
    // Receiver mode with the first type, the Excel import, current. Next reaches the file page,
    // the workbook's 手机 column is mapped to Mobile, a second Next imports, and a third chooses the
    // rows and accepts the window.
    TfmImportExport form(true, 3);
    form.show();
    Click(form, "btnNext");
    Open(form, QStringLiteral(YB_CONTACT_FIXTURES "/contacts.xls"));
    EXPECT_EQ(dialogs_.Requests().back().Filter, u"Excel文件(*.xls)|*.xls"_qs);
    EXPECT_TRUE(form.FieldMap().contains(u"Mobile=手机"_qs))
        << form.FieldMap().join(u' ').toStdString();
    Click(form, "btnNext");
    EXPECT_EQ(Column(form.ResultData(), u"Mobile"),
              (QStringList{u"13900000001"_qs, u"13900000002"_qs}));
    Click(form, "btnNext");
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    ASSERT_EQ(form.Receivers().size(), 2U);
}

TEST_F(WizardTest, DamagedWorkbooksFailTheirPreviewAndTheWizardStays) {
    TfmImportExport form(true, 3);
    form.show();
    Click(form, "btnNext");
    // Each damaged workbook reports one exception naming the file and leaves the wizard on the
    // file page with an empty map. A sound workbook opened afterwards maps as usual, so no failed
    // read carries over.
    for (const char* seed :
         {"xls_freexl_destroy_cell_overflow.xls", "xls_freexl_dir_name_overread.xls",
          "xls_freexl_legacy_label_overread.xls", "extent_out_of_proportion.xls"}) {
        const QString path = QStringLiteral(YB_XLS_SEEDS "/") + QString::fromUtf8(seed);
        hooked_.clear();
        Open(form, path);
        ASSERT_EQ(hooked_.size(), 1) << seed;
        EXPECT_TRUE(
            hooked_[0].startsWith(u"Excel文件“"_qs + path + u"”导入失败，读取Excel文件出错，"_qs))
            << hooked_[0].toStdString();
        EXPECT_EQ(form.Page(), TWizardPage::File) << seed;
        EXPECT_TRUE(form.FieldMap().isEmpty()) << seed;
    }
    // The wizard goes on with a sound workbook.
    Open(form, QStringLiteral(YB_CONTACT_FIXTURES "/contacts.xls"));
    EXPECT_TRUE(form.FieldMap().contains(u"Mobile=手机"_qs));
}

TEST_F(WizardTest, ImportsWithoutRowsOrWithAnErrorStay) {
    TfmImportExport form(false, 99);
    form.show();
    // A file without a mobile column imports no rows. The result page is reached, but Next stays
    // disabled.
    ImportCsv(form, Csv(u"无手机.csv"_qs, u"姓名,备注\r\n甲,一\r\n乙,二\r\n"_qs));
    EXPECT_EQ(form.Page(), TWizardPage::Result);
    EXPECT_FALSE(Control<QPushButton>(form, "btnNext").isEnabled());
    Click(form, "btnPrev");
    EXPECT_EQ(form.Page(), TWizardPage::File);

    // A file of blank lines fails with a message naming it. The wizard stops on the progress page
    // with all three buttons enabled again.
    const QString blank = Csv(u"空.csv"_qs, u"\r\n\r\n\r\n"_qs);
    Control<QLineEdit>(form, "edtFileName").setText(blank);
    hooked_.clear();
    Click(form, "btnNext");
    ASSERT_EQ(hooked_.size(), 1);
    EXPECT_EQ(hooked_[0], QStringLiteral("CSV文件“%1”导入失败，文件内容为空").arg(blank));
    EXPECT_EQ(form.Page(), TWizardPage::Progress);
    for (const char* button : {"btnPrev", "btnNext", "btnCancel"})
        EXPECT_TRUE(Control<QPushButton>(form, button).isEnabled()) << button;
}

TEST_F(WizardTest, SaveChecksRowsAndStoresTheGoodOnesInTheGroup) {
    bool saved = false;
    {
        // ShowImportExportWizard opens the window modally, and the hook drives it from inside. 戊
        // has no mobile and is dropped by the import, so five rows reach the result page.
        const ScopedModalHook hook([&](QDialog& dialog) {
            auto& form = dynamic_cast<TfmImportExport&>(dialog);
            ImportCsv(form, Csv(u"六人.csv"_qs,
                                u"姓名,移动电话,性别,备注\r\n"
                                ",13912345671,,\r\n"
                                "甲,1391234567,,\r\n"
                                "乙,13912345601,,\r\n"
                                "丙,13912345672,男,老客户\r\n"
                                "丁,13912345672,,\r\n"
                                "戊,,,\r\n"_qs));
            Control<QComboBox>(form, "cmbGroup").setCurrentText(u"同事"_qs);
            // The row without a mobile is not imported.
            EXPECT_EQ(form.ResultData().RecordCount(), 5);
            Click(form, "btnNext");
        });
        saved = ShowImportExportWizard();
    }
    EXPECT_TRUE(saved);
    ASSERT_EQ(boxes_.Count(), 2U);
    // The confirmation for the five marked records comes first and the summary comes last. The row
    // numbers in the summary count result records, not file lines.
    EXPECT_EQ(boxes_.Requests()[0].Text, u"您确定要保存选中的 5 条记录？"_qs);
    EXPECT_EQ(boxes_.Last().Text,
              u"保存完毕，以下记录被忽略：\n第 1行 姓名为空\n第 2行 手机号不正确\n"
              "第 3行 手机号与 13912345601 重复\n"
              "第 5行 手机号与 13912345672 重复"_qs);
    EXPECT_EQ(boxes_.Last().Caption, u"提示"_qs);
    // Only 丙 is stored. Its birthday is empty because the file has no birthday column.
    EXPECT_EQ(Stored(u"Sex,Comment,Birthday"_qs, u"FullName = '丙'"_qs),
              (QStringList{u"男"_qs, u"老客户"_qs, QString()}));
    EXPECT_TRUE(Stored(u"Id"_qs, u"FullName in ('甲','乙','丁','戊')"_qs).isEmpty());
    // 丙 is linked exactly once to the chosen group 同事, under the signed-in operator.
    EXPECT_EQ(Count(QStringLiteral("select count(*) from sms_ContactorGroup_Link l join "
                                   "sms_ContactorGroup g on g.Id = l.GroupId join sms_Contactor c "
                                   "on c.Id = l.ContactorId where g.FullName = '同事' and "
                                   "c.FullName = '丙' and l.OperId = %1")
                        .arg(OperatorId())),
              1);
}

// With nothing marked, Next asks nothing, puts the focus on the result grid and does not close the
// window.
TEST_F(WizardTest, NothingMarkedAsksNothing) {
    TfmImportExport form(false, 99);
    form.show();
    ImportCsv(form, Csv(u"两人.csv"_qs, kTwoRows));
    Click(form, "btnSelectNone");
    Click(form, "btnNext");
    EXPECT_EQ(boxes_.Count(), 0U);
    EXPECT_EQ(form.focusWidget(), &form.dbgResult());
    EXPECT_EQ(form.result(), 0);
}

// A header and count rows with consecutive mobiles. ManyRows(2) gives 13700000000 and 13700000001.
QString ManyRows(int count, qint64 firstMobile = 13700000000LL) {
    QString text = u"姓名,移动电话\r\n"_qs;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("联系人%1,%2\r\n").arg(i).arg(firstMobile + i);
    return text;
}

// The result page of a fresh wizard in save mode shows its current record, the last one, whole,
// under its horizontal bar and above the group panel.
TEST_F(WizardTest, TheResultPageShowsItsLastRowWhole) {
    // Enough rows to overflow the page, so the grid shows both scroll bars.
    constexpr int kRows = 3000;
    TfmImportExport form(false, 99);
    form.show();
    ImportCsv(form, Csv(u"多人.csv"_qs, ManyRows(kRows)));
    ASSERT_EQ(form.Page(), TWizardPage::Result);
    // Lets the layout settle before the sizes are measured.
    QCoreApplication::processEvents();
    TSMSDbGrid& grid = form.dbgResult();
    ASSERT_TRUE(grid.horizontalScrollBar()->isVisible());
    // A row's pitch is its height plus the grid line, and one pitch goes to the titles. A viewport
    // of 200 with a pitch of 19 holds (200 - 19) / 19 = 9 rows.
    const int pitch = grid.DefaultRowHeight() + grid.GridLineWidth();
    const int height = grid.viewport()->height();
    EXPECT_EQ(grid.DbView().VisibleCount(), (height - pitch) / pitch) << "the titles and the rows";
    // The view ends on the last record, the current row is the last row, and that row's bottom
    // edge lies inside the viewport.
    EXPECT_EQ(grid.DbView().TopIndex() + grid.DbView().VisibleCount(), kRows);
    EXPECT_EQ(grid.Row(), grid.RowCount() - 1);
    EXPECT_LE(grid.Row() * pitch + grid.DefaultRowHeight(), height) << "the last row is cut";
}

// An import started from the mapping grid, which the result page hides, leaves the
// focus on a control of the window, where keys still go.
TEST_F(WizardTest, TheFocusStaysInTheWindowAfterTheImport) {
    TfmImportExport form(false, 99);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    ChooseType(form, u"导入CSV格式文件"_qs);
    Open(form, Csv(u"两人.csv"_qs, ManyRows(2)));
    // The focus is put inside the mapping grid, which the result page is about to hide.
    form.dgGrdSetting().setFocus();
    ASSERT_TRUE(form.dgGrdSetting().isAncestorOf(QApplication::focusWidget()) ||
                QApplication::focusWidget() == &form.dgGrdSetting());
    Click(form, "btnNext");
    ASSERT_EQ(form.Page(), TWizardPage::Result);
    // After the import some visible control of this window must hold the focus.
    const QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr) << "nothing has the focus";
    EXPECT_TRUE(focused->isVisible());
    EXPECT_EQ(focused->window(), &form);
}

// The server's inserts in the order they come: a failure armed after `skip` of them leaves
// exactly the earlier ones stored, so the stored counts show contacts 100, links 100,
// contacts 100, links 100, contacts 50, links 50.
TEST_F(WizardTest, ManyRowsGoInBatchesEachFollowedByItsLinks) {
    // Skip counts the identity inserts that pass before one fails. Inserts alternate contacts and
    // links, so Skip 3 stores contacts 100 + 100 and links 100.
    struct Case {
        int Skip;  // inserts passing before one fails; -1: none fails
        int Contacts;
        int Links;
    };
    const Case cases[] = {{1, 100, 0},   {2, 100, 100}, {3, 200, 100},
                          {4, 200, 200}, {5, 250, 200}, {-1, 250, 250}};
    // Count returns the single value the query yields, here the group's id.
    const QString group = QString::number(Count(
        QStringLiteral("select Id from sms_ContactorGroup where FullName = '同事' and OperId = %1")
            .arg(OperatorId())));
    // Each case starts its mobiles 1000 higher, so the contacts stored by earlier cases are not
    // repeats.
    qint64 firstMobile = 13600000000LL;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Skip);
        TfmImportExport form(false, 99);
        form.show();
        ImportCsv(form, Csv(u"多人.csv"_qs, ManyRows(250, firstMobile)));
        ASSERT_EQ(form.MarkedRecords().size(), 250U);
        Control<QComboBox>(form, "cmbGroup").setCurrentText(u"同事"_qs);
        // Counts taken before the save, so each case compares only its own additions.
        const int contacts = Count(u"select count(*) from sms_Contactor"_qs);
        const int links =
            Count(QStringLiteral("select count(*) from sms_ContactorGroup_Link where GroupId = %1")
                      .arg(group));
        // Resets the server's call counts, so the success case can check for exactly six identity
        // inserts.
        server_.Control(u"clear-calls"_qs);
        if (c.Skip >= 0)
            server_.Control(u"raise"_qs, {{u"method"_qs, u"ybDatasetInsertIdentity"_qs},
                                          {u"message"_qs, u"写入失败"_qs},
                                          {u"skip"_qs, c.Skip}});
        hooked_.clear();
        boxes_.Clear();
        Click(form, "btnNext");
        EXPECT_EQ(Count(u"select count(*) from sms_Contactor"_qs), contacts + c.Contacts);
        EXPECT_EQ(
            Count(QStringLiteral("select count(*) from sms_ContactorGroup_Link where GroupId = %1")
                      .arg(group)),
            links + c.Links);
        // Whether the save ends or fails, the progress window is gone.
        EXPECT_EQ(ProgressWindow(), nullptr);
        if (c.Skip < 0) {
            EXPECT_TRUE(hooked_.isEmpty()) << hooked_.join(u'\n').toStdString();
            EXPECT_EQ(server_.Control(u"calls"_qs)[u"counts"][u"ybDatasetInsertIdentity"].toInt(),
                      6);
            EXPECT_EQ(boxes_.Last().Text, u"保存完毕"_qs);
            // Each stored contact is linked once, to the chosen group.
            EXPECT_EQ(
                Count(QStringLiteral(
                          "select count(*) from sms_Contactor c join sms_ContactorGroup_Link l "
                          "on l.ContactorId = c.Id where l.GroupId = %1 and c.Mobile between "
                          "'%2' and '%3'")
                          .arg(group)
                          .arg(firstMobile)
                          .arg(firstMobile + 249)),
                250);
        } else {
            // A failure reaches the user as one message: the server's text after a fixed prefix.
            EXPECT_EQ(hooked_, QStringList{u"服务器返回错误：写入失败"_qs});
        }
        firstMobile += 1000;
    }
}

// After a failed batch the window stays enabled and visible with Next on, and the batch stored
// before the failure is kept.
TEST_F(WizardTest, AFailedInsertLeavesTheWizardUsable) {
    TfmImportExport form(false, 99);
    form.show();
    ImportCsv(form, Csv(u"多人.csv"_qs, ManyRows(250)));
    ASSERT_EQ(form.MarkedRecords().size(), 250U);
    const int before = Count(u"select count(*) from sms_Contactor"_qs);
    server_.Control(u"raise"_qs, {{u"method"_qs, u"ybDatasetInsertIdentity"_qs},
                                  {u"message"_qs, u"写入失败"_qs},
                                  {u"skip"_qs, 1}});
    Click(form, "btnNext");
    EXPECT_EQ(hooked_, QStringList{u"服务器返回错误：写入失败"_qs});
    EXPECT_EQ(Count(u"select count(*) from sms_Contactor"_qs), before + 100);
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_TRUE(form.isEnabled());
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(Control<QPushButton>(form, "btnNext").isEnabled());
}

TEST_F(WizardTest, ReceiverModeHandsTheMarkedRows) {
    // 李四's mobile has ten digits, and 王五 repeats 张三's, so both are expected to come back empty.
    const QString file = Csv(u"四人.csv"_qs,
                             u"姓名,移动电话\r\n张三,13912345601\r\n"
                             "李四,1391234567\r\n王五,13912345601\r\n"
                             "赵六,13912345603\r\n"_qs);
    TContactorRecs recs;
    bool chosen = false;
    {
        const ScopedModalHook hook([&](QDialog& dialog) {
            auto& form = dynamic_cast<TfmImportExport&>(dialog);
            ImportCsv(form, file);
            EXPECT_EQ(Text(form, "btnNext"), u"选择(&S)"_qs);
            EXPECT_TRUE(Control<QWidget>(form, "pnlGroup").isHidden());
            // With nothing marked, the choice neither closes the window nor sets a result.
            // Selecting all and pressing Next again accepts.
            Click(form, "btnSelectNone");
            Click(form, "btnNext");
            EXPECT_EQ(form.result(), 0);
            EXPECT_EQ(form.focusWidget(), &form.dbgResult());
            Click(form, "btnSelectAll");
            Click(form, "btnNext");
        });
        // Returns true when the window accepts, and fills recs with one entry per marked row.
        chosen = SelectImportedContactors(recs);
    }
    EXPECT_TRUE(chosen);
    ASSERT_EQ(recs.size(), 4U);
    const std::pair<QString, QString> expected[] = {
        {u"张三"_qs, u"13912345601"_qs}, {}, {}, {u"赵六"_qs, u"13912345603"_qs}};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(std::make_pair(recs[i].Name, recs[i].Mobile), expected[i]) << i;
}

TEST_F(WizardTest, AChosenWindowShownAgainShowsItsNextImport) {
    // After the choice the closing window's grid keeps the rows it shows; shown again, it
    // follows the records of the next import.
    TfmImportExport form(true, 3);
    form.show();
    // Reads the grid's own controller rather than the dataset, so the count shows what the grid
    // holds.
    const auto gridRecords = [&form] {
        return form.dbgResult().DbView().Controller().RecordCount();
    };
    ImportCsv(form, Csv(u"两人.csv"_qs, kTwoRows));
    // Choosing accepts and hides the window. The grid keeps its two rows.
    Click(form, "btnNext");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Receivers().size(), 2U);
    EXPECT_EQ(gridRecords(), 2);
    // The same window is shown again and reused: back to the file page, another file, another
    // import.
    form.show();
    Click(form, "btnPrev");
    Open(form, Csv(u"三人.csv"_qs, kTwoRows + u"A3,王五,13912345673,女,\r\n"_qs));
    Click(form, "btnNext");
    EXPECT_EQ(form.Page(), TWizardPage::Result);
    EXPECT_EQ(gridRecords(), 3);
    EXPECT_EQ(form.MarkedRecords(), (std::vector<int>{1, 2, 3}));
}

TEST_F(WizardTest, TheSendWindowsImportButtonAddsTheReceivers) {
    const QString file = Csv(u"四人.csv"_qs,
                             u"姓名,移动电话\r\n张三,13912345601\r\n"
                             "李四,1391234567\r\n王五,13912345601\r\n"
                             "赵六,13912345603\r\n"_qs);
    // The send window's import button calls through this pointer, which is how it reaches the
    // wizard.
    Windows().SelectImportedContactors = &SelectImportedContactors;
    QStringList rows;
    // One hook serves both modal windows. The wizard imports and chooses. The send window presses
    // its import button and reads the receiver rows, skipping title row 0 and rows whose mobile
    // cell is empty.
    const ScopedModalHook hook([&](QDialog& dialog) {
        if (auto* wizard = dynamic_cast<TfmImportExport*>(&dialog)) {
            ImportCsv(*wizard, file);
            Click(*wizard, "btnNext");
            return;
        }
        auto& send = dynamic_cast<TfrmSmsSend&>(dialog);
        Click(send, "btnImport");
        TStringGridModel& grid = send.Receivers();
        for (int row = 1; row < grid.RowCount(); ++row)
            if (!grid.Cells(2, row).isEmpty())
                rows << grid.Cells(1, row) + u' ' + grid.Cells(2, row);
    });
    ShowSmsSendForm({}, {}, {}, true, {});
    EXPECT_EQ(rows, (QStringList{u"张三 13912345601"_qs, u"赵六 13912345603"_qs}));
}

TEST_F(WizardTest, ExportWritesTheAddressBook) {
    const int contacts = Count(
        QStringLiteral("select count(*) from sms_Contactor where OperId = %1").arg(OperatorId()));
    // Exports with a bare name go here. Under the fixture's HOME this is the Desktop folder the
    // constructor made.
    const QString desktop = GetOSUtils()->GetDesktopDir();
    {
        TfmImportExport form(false, 99);
        form.show();
        ChooseType(form, u"导出CSV格式文件"_qs);
        Control<QLineEdit>(form, "edtFileName").setText(u"通讯录"_qs);
        Click(form, "btnNext");
        // After an export the window closes, but with Rejected rather than Accepted.
        EXPECT_EQ(form.result(), int(QDialog::Rejected));
        EXPECT_FALSE(form.isVisible());
    }
    const QString csv = desktop + u"/通讯录.csv"_qs;
    // The file is GBK text with CRLF line ends: a header, then one line per stored contact.
    const QStringList lines = fromGbk(test::readFile(csv)).split(u"\r\n"_qs, Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], u"姓名,昵称,性别,移动电话,固定电话,生日,公司,部门,职务,备注"_qs);
    EXPECT_EQ(lines.size(), contacts + 1);
    EXPECT_EQ(contacts, 6);
    ASSERT_FALSE(boxes_.Requests().empty());
    EXPECT_EQ(boxes_.Last().Text, QStringLiteral("共导出 %1 条记录到 %2").arg(contacts).arg(csv));

    const QString target = dir_.filePath(u"新建/通讯录"_qs);
    {
        TfmImportExport form(false, 99);
        form.show();
        ChooseType(form, u"导出Excel格式文件"_qs);
        // The save dialog answers with a path that has no extension. The export adds .xls and
        // creates the folder.
        Open(form, target);
        EXPECT_EQ(dialogs_.Requests().back().Kind, TFileDialogKind::Save);
        Click(form, "btnNext");
    }
    const test::TXlsContent xls = test::ReadXls(target + u".xls"_qs);
    // The workbook is read back with the same column titles and one row per contact.
    ASSERT_EQ(xls.Error, FREEXL_OK);
    ASSERT_EQ(xls.Rows.size(), std::size_t(contacts + 1));
    EXPECT_EQ(xls.Rows[0],
              (QStringList{u"姓名"_qs, u"昵称"_qs, u"性别"_qs, u"移动电话"_qs, u"固定电话"_qs,
                           u"生日"_qs, u"公司"_qs, u"部门"_qs, u"职务"_qs, u"备注"_qs}));
}

// The save dialog of the export asks before an existing file is replaced.
TEST_F(WizardTest, TheExportAsksBeforeReplacingAFile) {
    // Each case: the name chosen in the dialog, the answer to the replace question, the resulting
    // file name, and the file's first line afterwards.
    struct Case {
        QString Chosen;  // the name chosen in the dialog
        int Answer;
        QString Edit;   // the file name taken from the dialog
        QString After;  // the file's first line after "下一步"
    };
    const QString file = dir_.filePath(u"通讯录.csv"_qs);
    const QString header = u"姓名,昵称,性别,移动电话,固定电话,生日,公司,部门,职务,备注"_qs;
    const Case cases[] = {
        {file, IDNO, QString(), u"旧的"_qs},
        {file, IDYES, file, header},
        // Typed without extension: the dialog adds the type's and asks as well.
        {dir_.filePath(u"通讯录"_qs), IDNO, QString(), u"旧的"_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Chosen.toStdString() + " " + std::to_string(c.Answer));
        // The file is reset to one old line before each case, so the first line shows whether the
        // export wrote it.
        Csv(u"通讯录.csv"_qs, u"旧的\r\n"_qs);
        boxes_.Clear();
        boxes_.Answer(c.Answer);
        const std::size_t asked = dialogs_.Requests().size();
        dialogs_.Answer(c.Chosen);  // No brings the dialog back: nothing queued, so Cancel
        TfmImportExport form(false, 99);
        form.show();
        ChooseType(form, u"导出CSV格式文件"_qs);
        Click(form, "btnOpen");
        ASSERT_EQ(boxes_.Count(), 1U);
        EXPECT_EQ(boxes_.Last().Text, u"通讯录.csv 已存在。\n要替换它吗？"_qs);
        EXPECT_EQ(boxes_.Last().Buttons, TMsgButtons::YesNo);
        // Answering No reopens the dialog, which makes a second request. Yes makes only the first.
        EXPECT_EQ(dialogs_.Requests().size() - asked, c.Answer == IDNO ? 2U : 1U);
        EXPECT_EQ(dialogs_.Requests().back().Filter, u"CSV 文件(*.csv)|*.csv"_qs);
        EXPECT_EQ(Control<QLineEdit>(form, "edtFileName").text(), c.Edit);
        EXPECT_EQ(form.Page(), TWizardPage::File);

        // With an empty name Next neither writes nor leaves the page. With the accepted name it
        // replaces the file and closes the window.
        Click(form, "btnNext");
        const QStringList lines = fromGbk(test::readFile(file)).split(u"\r\n"_qs);
        EXPECT_EQ(lines.value(0), c.After);
        if (c.Answer == IDNO) {
            EXPECT_EQ(form.Page(), TWizardPage::File);
            EXPECT_TRUE(form.isVisible());
            EXPECT_EQ(boxes_.Count(), 1U);
        } else {
            EXPECT_EQ(lines.size(), 8) << "the header, six contacts and the last line break";
            EXPECT_EQ(boxes_.Last().Text, QStringLiteral("共导出 6 条记录到 %1").arg(file));
            EXPECT_FALSE(form.isVisible());
        }
    }
}

// On old Windows the address book and Outlook are listed: the address book file has a file
// page, the two others import at once from the type page. Here each fails honestly on the
// progress page, with the buttons back and the way back open.
TEST_F(WizardTest, AddressBookAndOutlookFailOnTheProgressPage) {
    // Only version 5 lists the WAB, address book and Outlook types.
    const ScopedWindowsMajorVersion version(5);
    const QString wab = dir_.write(u"我的.wab"_qs, "wab");
    const QString missing = dir_.filePath(u"没有.wab"_qs);
    // Writes the file name into the WAB key's default value, which the address book type reads.
    // The empty string leads to the 找不到 case.
    const auto defaultBook = [](const QString& file) {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(u"\\Software\\Microsoft\\WAB\\WAB4\\Wab File Name", true));
        registry.WriteString(u""_qs, file);
    };
    struct Case {
        const char* Name;
        bool Receiver;
        QString Type;
        bool DoubleClick;
        QString DefaultBook;            // the current user's address book file, if any
        std::optional<QString> Opened;  // the file page's file: from the dialog, else typed
        QString Typed;
        QString Failure;
        TWizardPage Back;
    };
    const QString noWab = u"”导入失败，本机没有安装Windows 通讯薄"_qs;
    const Case cases[] = {
        {"WAB file",
         false,
         u"导入WAB格式文件"_qs,
         false,
         {},
         wab,
         {},
         u"WAB文件“"_qs + wab + noWab,
         TWizardPage::File},
        {"WAB file typed, missing",
         true,
         u"导入WAB格式文件"_qs,
         false,
         {},
         std::nullopt,
         missing,
         u"WAB文件“"_qs + missing + u"”导入失败，文件不存在"_qs,
         TWizardPage::File},
        {"no address book",
         false,
         u"导入Windows 通讯薄联系人"_qs,
         false,
         {},
         std::nullopt,
         {},
         u"找不到Windows 通讯薄文件"_qs,
         TWizardPage::Type},
        {"the user's address book",
         true,
         u"导入Windows 通讯薄联系人"_qs,
         true,
         wab,
         std::nullopt,
         {},
         u"WAB文件“"_qs + wab + noWab,
         TWizardPage::Type},
        {"Outlook",
         false,
         u"导入Office Outlook联系人"_qs,
         false,
         {},
         std::nullopt,
         {},
         u"联系人导入失败，Office Outlook未正确安装"_qs,
         TWizardPage::Type},
        {"Outlook by double click",
         true,
         u"导入Office Outlook联系人"_qs,
         true,
         {},
         std::nullopt,
         {},
         u"联系人导入失败，Office Outlook未正确安装"_qs,
         TWizardPage::Type},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        defaultBook(c.DefaultBook);
        TfmImportExport form(c.Receiver, c.Receiver ? ReceiverModeTypeMask(WindowsMajorVersion())
                                                    : SaveModeTypeMask(WindowsMajorVersion()));
        form.show();
        auto& list = Control<QListWidget>(form, "lstActionType");
        const int row = int(Items(list).indexOf(c.Type));
        ASSERT_GE(row, 0);
        list.setCurrentRow(row);
        hooked_.clear();
        if (c.DoubleClick)
            emit list.itemDoubleClicked(list.item(row));
        else
            Click(form, "btnNext");
        // Only the WAB file type has a file page. The address book and Outlook import as soon as
        // the type page is left.
        if (HasFilePage(form.CurrentType())) {
            EXPECT_TRUE(hooked_.isEmpty());
            ASSERT_EQ(form.Page(), TWizardPage::File);
            EXPECT_EQ(Control<QLabel>(form, "lblFileName").text(), u"请选择导入的文件名:"_qs);
            EXPECT_TRUE(Control<QWidget>(form, "pnlSetting").isHidden());
            auto& edit = Control<QLineEdit>(form, "edtFileName");
            EXPECT_FALSE(edit.isReadOnly());
            if (c.Opened) {
                Open(form, *c.Opened);
                EXPECT_EQ(dialogs_.Requests().back().Kind, TFileDialogKind::Open);
                EXPECT_EQ(dialogs_.Requests().back().Filter, u"WAB 文件(*.wab)|*.wab"_qs);
            } else {
                edit.setText(c.Typed);
            }
            Click(form, "btnNext");
        }
        // Each path ends with exactly one failure message, on the progress page, not busy, with
        // all buttons enabled and no imported rows. Prev then goes back to the file page or the
        // type page.
        EXPECT_EQ(hooked_, QStringList{c.Failure});
        EXPECT_EQ(form.Page(), TWizardPage::Progress);
        EXPECT_EQ(Control<QLabel>(form, "lblProgress").text(), u"正在导入..."_qs);
        EXPECT_FALSE(form.Busy());
        for (const char* button : {"btnPrev", "btnNext", "btnCancel"})
            EXPECT_TRUE(Control<QPushButton>(form, button).isEnabled()) << button;
        EXPECT_EQ(form.ResultData().RecordCount(), 0);
        Click(form, "btnPrev");
        EXPECT_EQ(form.Page(), c.Back);
        // The user's file is left as it was.
        EXPECT_EQ(test::readFile(wab), QByteArray("wab"));
        Click(form, "btnCancel");
        EXPECT_FALSE(form.isVisible());
    }
}

TEST_F(WizardTest, ClosingIsRefusedWhileWorkRuns) {
    TfmImportExport form(false, 99);
    form.show();
    bool refused = false;
    ChooseType(form, u"导入CSV格式文件"_qs);
    Open(form, Csv(u"多人.csv"_qs, ManyRows(50)));
    // The first repaint of the import's progress tries to close the window.
    QTimer::singleShot(0, &form, [&] {
        form.reject();
        form.close();
        refused = form.isVisible() && form.Busy();
    });
    Click(form, "btnNext");
    EXPECT_TRUE(refused);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Page(), TWizardPage::Result);
}

// With a look at the events at every step, a zero-interval timer sees each loop of the
// import and the save from inside: the marks being set one by one, and every button that
// could start other work or change the marks disabled until the work is done.
TEST_F(WizardTest, TheWindowRunsDuringMarkingAndSavingWithItsButtonsDisabled) {
    // A slice of 0 makes every loop step process events, so the timer fires inside the import and
    // the save.
    const ScopedEventSliceMs everyStep(0);
    TfmImportExport form(false, 99);
    form.show();
    ChooseType(form, u"导入CSV格式文件"_qs);
    Open(form, Csv(u"多人.csv"_qs, ManyRows(50, 13500000000LL)));
    std::vector<int> marksSeen;
    int busyTicks = 0;
    QStringList enabledWhileBusy;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, &form, [&] {
        // Counts only the ticks that fall inside work. Each tick records the marks set so far and
        // any button or the group combo found enabled.
        if (!form.Busy()) return;
        ++busyTicks;
        marksSeen.push_back(form.dbgResult().SelectedRows().Count());
        for (const char* name : {"btnPrev", "btnNext", "btnCancel", "btnOpen", "btnSelectAll",
                                 "btnSelectNone", "btnAddGroup"}) {
            if (Control<QAbstractButton>(form, name).isEnabled() &&
                !enabledWhileBusy.contains(QString::fromLatin1(name)))
                enabledWhileBusy << QString::fromLatin1(name);
        }
        if (Control<QComboBox>(form, "cmbGroup").isEnabled() &&
            !enabledWhileBusy.contains(u"cmbGroup"_qs))
            enabledWhileBusy << u"cmbGroup"_qs;
    });
    timer.start();
    Click(form, "btnNext");
    ASSERT_EQ(form.Page(), TWizardPage::Result);
    // Some tick saw a partial count, which shows the marking loop gives way to events between
    // rows.
    EXPECT_TRUE(std::any_of(marksSeen.begin(), marksSeen.end(), [](int marks) {
        return marks > 0 && marks < 50;
    })) << "no tick while the rows were being marked";
    EXPECT_EQ(form.MarkedRecords().size(), 50U);
    const int importTicks = busyTicks;
    boxes_.Clear();
    Click(form, "btnNext");
    timer.stop();
    EXPECT_GT(busyTicks, importTicks) << "no tick during the save";
    EXPECT_EQ(enabledWhileBusy, QStringList()) << "enabled while busy";
    ASSERT_FALSE(boxes_.Requests().empty());
    EXPECT_EQ(boxes_.Last().Text, u"保存完毕"_qs);
    EXPECT_EQ(Count(u"select count(*) from sms_Contactor where Mobile between '13500000000' and "
                    "'13500000049'"_qs),
              50);
}

// A loop quicker than the window's time slice still shows its bar moving: the window looks at
// its events at each fiftieth of the way, in the save loop as in the receiver loop.
TEST_F(WizardTest, AQuickLoopShowsItsBarAtEachFiftiethOfTheWay) {
    // An hour-long slice stops time from ever triggering the event processing, so only the loop's
    // fiftieth steps can move the bar.
    const ScopedEventSliceMs never(3'600'000);
    for (const bool receiver : {false, true}) {
        SCOPED_TRACE(receiver ? "receiver loop" : "save loop");
        TfmImportExport form(receiver, receiver ? 3 : 99);
        form.show();
        ImportCsv(form, Csv(u"百人.csv"_qs, ManyRows(100, 13600000000LL)));
        ASSERT_EQ(form.Page(), TWizardPage::Result);
        std::vector<int> positions;
        QTimer timer;
        timer.setInterval(0);
        // Records each new bar position seen during the work. The test asks for at least 50
        // distinct positions, in rising order.
        QObject::connect(&timer, &QTimer::timeout, &form, [&] {
            const TfrmProgress* progress = ProgressWindow();
            if (form.Busy() && progress != nullptr &&
                (positions.empty() || progress->Position() != positions.back()))
                positions.push_back(progress->Position());
        });
        timer.start();
        Click(form, "btnNext");
        timer.stop();
        EXPECT_EQ(form.result(), int(QDialog::Accepted));
        EXPECT_GE(positions.size(), 50U);
        EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    }
}

// A large import reaches the result grid in slices: the window paints in between and stays
// busy, and the grid ends as a load at once leaves it: every row, each marked, the same row
// focused at the same place of a page as tall.
TEST_F(WizardTest, TheResultGridReadsALargeImportInSlices) {
    const ScopedEventSliceMs everyStep(0);
    const QString file = Csv(u"多人.csv"_qs, ManyRows(50));
    struct Shown {
        int Rows = 0;
        int Marked = 0;
        int Top = 0;
        int Focused = 0;
        int Record = 0;
        int Visible = 0;
        bool operator==(const Shown&) const = default;
    };
    // Runs one import with the given number of records per load slice, and samples the grid's row
    // count whenever the window is busy.
    const auto import = [&](int slice, std::vector<int>& rowsWhileBusy) {
        const ScopedResultLoadSliceRecords slices(slice);
        TfmImportExport form(false, 99);
        form.show();
        TtlCustomDbDataController& rows = form.dbgResult().DbView().Controller();
        QTimer timer;
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, &form, [&] {
            if (form.Busy()) rowsWhileBusy.push_back(rows.RowCount());
        });
        timer.start();
        ImportCsv(form, file);
        timer.stop();
        EXPECT_EQ(form.Page(), TWizardPage::Result);
        EXPECT_FALSE(rows.LoadPending());
        TgaBookmarkList& marks = form.dbgResult().SelectedRows();
        Shown shown{rows.RowCount(),
                    0,
                    form.dbgResult().DbView().TopIndex(),
                    rows.FocusedRowIndex(),
                    rows.FocusedRecordIndex(),
                    form.dbgResult().DbView().VisibleCount()};
        // Counts the grid rows whose records are selected.
        for (int row = 0; row < shown.Rows; ++row)
            shown.Marked += marks.RecordSelected(rows.GetRowRecordIndex(row)) ? 1 : 0;
        return shown;
    };
    std::vector<int> atOnce;
    // A slice of 0 loads the grid at once, the reference that the sliced load must match in every
    // field.
    const Shown whole = import(0, atOnce);
    ASSERT_EQ(whole.Rows, 50);
    ASSERT_EQ(whole.Marked, 50);
    std::vector<int> sliced;
    EXPECT_EQ(import(7, sliced), whole);
    EXPECT_TRUE(std::any_of(sliced.begin(), sliced.end(), [](int shownRows) {
        return shownRows > 0 && shownRows < 50;
    })) << "no look at the window while the grid read the rows";
}

// ---- The mapping grid driven by the keyboard and the mouse ----

class MappingGridTest : public WizardTest {
public:
    // Public: the cases' steps call them.
    MappingGridTest() {
        // The window must be active for focus to land in the grid. Processing events lays the grid
        // out before any cell is clicked.
        form_.show();
        QApplication::setActiveWindow(&form_);
        ChooseType(form_, u"导入CSV格式文件"_qs);
        Open(form_, Csv(u"两人.csv"_qs, kTwoRows));
        grid_.setFocus();
        QCoreApplication::processEvents();
    }

    // The centre of a cell: column 0 is "通讯录列名", 1 "文件导入列名"; row n the n-th caption.
    QPoint Cell(int column, int row) const { return grid_.GetCellRect(column, row).center(); }
    static void Mouse(QWidget& widget, QEvent::Type type, QPoint at) {
        // Press and move carry the held left button, and the release carries none.
        QMouseEvent e(type, QPointF(at), QPointF(widget.mapToGlobal(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(&widget, &e);
    }
    static void Click(QWidget& widget, QPoint at) {
        Mouse(widget, QEvent::MouseButtonPress, at);
        Mouse(widget, QEvent::MouseButtonRelease, at);
    }
    void ClickCell(int column, int row) { Click(*grid_.viewport(), Cell(column, row)); }
    // Finds the in-place editor among the grid's children. It is null until a cell has been
    // edited.
    TgaInplaceEditList* Editor() const { return grid_.findChild<TgaInplaceEditList*>(); }
    // Keys go where the keyboard is: the editor while it is shown, else the grid.
    QWidget& KeyTarget() {
        QWidget* focus = QApplication::focusWidget();
        // Falls back to the grid when no widget has the focus.
        return focus != nullptr ? *focus : static_cast<QWidget&>(grid_);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(&KeyTarget(), key, modifiers);
    }
    // The column of every mapping row, read behind the grid's back: the current row stays.
    QStringList Mapped(const char16_t* field = u"ImportColumn") {
        TClientDataSet& mapping = form_.MappingData();
        EXPECT_EQ(mapping.State(), dsBrowse);
        const int at = mapping.RecNo();
        mapping.DisableControls();
        QStringList values = Column(mapping, field);
        mapping.SetRecNo(at);
        mapping.EnableControls();
        return values;
    }
    // Typed text, one key a character (QTest knows Latin-1 keys only).
    static void Type(QWidget& widget, const QString& text) {
        for (const QChar ch : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(&widget, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(&widget, &release);
        }
    }

    // Declared before grid_, so the form exists when the reference binds to its grid.
    TfmImportExport form_{false, 99};
    TSMSDbGrid& grid_ = form_.dgGrdSetting();
};

// The row "移动电话" takes another column through its in-place list: the map follows and the
// preview is refilled; Esc takes nothing.
TEST_F(MappingGridTest, ChoosingFromTheListRemapsAndRefillsThePreview) {
    struct Case {
        const char* Way;
        std::function<void(MappingGridTest&, TgaInplaceEditList&)> Choose;
        QString Column;
        QStringList Mobiles;
    };
    const auto clickItem = [](TgaInplaceEditList& editor, const QString& text) {
        QListWidget* list = editor.ActiveList();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(editor.ListVisible());
        const QList<QListWidgetItem*> items = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        Click(*list->viewport(), list->visualItemRect(items[0]).center());
    };
    // In the pick list 编号, 姓名, 手机号码, 性别, 生日, two Ups from 手机号码 reach 编号. Typing 生 selects 生日. Esc
    // keeps 手机号码.
    const Case cases[] = {
        {"button and item clicked",
         [&](MappingGridTest&, TgaInplaceEditList& editor) {
             Click(editor, editor.ButtonRect().center());
             clickItem(editor, u"编号"_qs);
         },
         u"编号"_qs,
         {u"A1"_qs, u"A2"_qs}},
        {"Alt+Down, arrows and Enter",
         [](MappingGridTest& t, TgaInplaceEditList&) {
             t.Key(Qt::Key_Down, Qt::AltModifier);
             t.Key(Qt::Key_Up);
             t.Key(Qt::Key_Up);
             t.Key(Qt::Key_Return);
         },
         u"编号"_qs,
         {u"A1"_qs, u"A2"_qs}},
        {"typed into the open list",
         [](MappingGridTest& t, TgaInplaceEditList& editor) {
             t.Key(Qt::Key_Down, Qt::AltModifier);
             Type(editor, u"生"_qs);
             t.Key(Qt::Key_Return);
         },
         u"生日"_qs,
         {u"1990-05-17"_qs, QString()}},
        {"Esc closes the list",
         [](MappingGridTest& t, TgaInplaceEditList&) {
             t.Key(Qt::Key_Down, Qt::AltModifier);
             t.Key(Qt::Key_Up);
             t.Key(Qt::Key_Escape);
         },
         u"手机号码"_qs,
         {u"13912345671"_qs, u"13912345672"_qs}},
    };
    const QString file = Csv(u"两人.csv"_qs, kTwoRows);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Way);
        // Reopening the file each case restores the automatic mapping.
        Open(form_, file);
        // Grid row n shows mapping record n. Record 4 is the mobile row, holding 手机号码.
        ClickCell(1, 4);
        TgaInplaceEditList* editor = Editor();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->isVisible());
        ASSERT_EQ(QApplication::focusWidget(), editor);
        ASSERT_EQ(editor->text(), u"手机号码"_qs);
        c.Choose(*this, *editor);
        EXPECT_FALSE(editor->ListVisible());
        TClientDataSet& mapping = form_.MappingData();
        EXPECT_EQ(mapping.RecNo(), 4);
        EXPECT_EQ(mapping.FieldByName(u"ImportColumn").AsString(), c.Column);
        EXPECT_TRUE(form_.FieldMap().contains(u"Mobile="_qs + c.Column))
            << form_.FieldMap().join(u' ').toStdString();
        EXPECT_EQ(Column(form_.OriginData(), u"Mobile"), c.Mobiles);
        // The next row takes the choice for good; nothing else changes.
        Key(Qt::Key_Down);
        EXPECT_EQ(mapping.RecNo(), 5);
        EXPECT_EQ(
            Mapped(),
            (QStringList{u"姓名"_qs, {}, u"性别"_qs, c.Column, {}, u"生日"_qs, {}, {}, {}, {}}));
        EXPECT_EQ(form_.FieldMap().size(), 4);
        EXPECT_EQ(boxes_.Count(), 0U);
        EXPECT_TRUE(hooked_.isEmpty()) << hooked_.join(u'\n').toStdString();
    }
}

// Whatever is typed into the editor of "文件导入列名", the mapping keeps its column.
TEST_F(MappingGridTest, TypedKeysLeaveTheColumnAsItIs) {
    struct Case {
        const char* Keys;
        std::function<void(MappingGridTest&, QWidget&)> Type;
    };
    const Case cases[] = {
        {"letters", [](MappingGridTest&, QWidget& w) { QTest::keyClicks(&w, u"abc"_qs); }},
        {"digits", [](MappingGridTest&, QWidget& w) { QTest::keyClicks(&w, u"139"_qs); }},
        {"Chinese", [](MappingGridTest&, QWidget& w) { Type(w, u"电话"_qs); }},
        {"space", [](MappingGridTest&, QWidget& w) { QTest::keyClicks(&w, u" "_qs); }},
        {"Backspace",
         [](MappingGridTest& t, QWidget&) {
             t.Key(Qt::Key_End);
             t.Key(Qt::Key_Backspace);
             t.Key(Qt::Key_Backspace);
         }},
        {"Ctrl+V",
         [](MappingGridTest& t, QWidget&) {
             QApplication::clipboard()->setText(u"电话"_qs);
             t.Key(Qt::Key_V, Qt::ControlModifier);
         }},
        {"Ctrl+X", [](MappingGridTest& t, QWidget&) { t.Key(Qt::Key_X, Qt::ControlModifier); }},
        {"Enter", [](MappingGridTest& t, QWidget&) { t.Key(Qt::Key_Return); }},
    };
    const QStringList mapped = Mapped();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Keys);
        ClickCell(1, 4);
        TgaInplaceEditList* editor = Editor();
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(QApplication::focusWidget(), editor);
        c.Type(*this, *editor);
        // No typed key changes the text or puts the mapping into edit state.
        EXPECT_EQ(editor->text(), u"手机号码"_qs);
        // Cleared keys don't start editing the row.
        EXPECT_EQ(form_.MappingData().State(), dsBrowse);
        // Moving on posts whatever the editor holds.
        Key(Qt::Key_Down);
        EXPECT_EQ(form_.MappingData().RecNo(), 5);
        EXPECT_EQ(Mapped(), mapped);
        EXPECT_EQ(form_.FieldMap().size(), 4);
        EXPECT_EQ(boxes_.Count(), 0U);
        EXPECT_TRUE(hooked_.isEmpty()) << hooked_.join(u'\n').toStdString();
    }
    // Keys typed to the grid itself go the same way.
    grid_.setFocus();
    // Keys typed to the grid itself are ignored, just as in the editor.
    QTest::keyClicks(&grid_, u"abc"_qs);
    Key(Qt::Key_Up);
    EXPECT_EQ(Mapped(), mapped);
}

// Down from an unmapped row, with or without a key typed there first, takes the editor to the
// next row: a column picked there maps that row.
TEST_F(MappingGridTest, TheEditorFollowsDownToTheRowItMaps) {
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "after a typed key" : "without typing");
        // The two-column file maps 姓名 to record 1 and 手机 to record 4, leaving record 2 empty.
        Open(form_, Csv(u"两列.csv"_qs, u"姓名,手机\r\n张三,13912345671\r\n"_qs));
        ASSERT_EQ(Mapped(), (QStringList{u"姓名"_qs, {}, {}, u"手机"_qs, {}, {}, {}, {}, {}, {}}));
        ClickCell(1, 2);
        TgaInplaceEditList* editor = Editor();
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(QApplication::focusWidget(), editor);
        if (typed) QTest::keyClick(editor, Qt::Key_X);
        // Down carries the editor to record 3's cell. Picking list item 1, 手机, maps record 3,
        // which is Sex, and clicking row 7 posts it.
        Key(Qt::Key_Down);
        EXPECT_EQ(form_.MappingData().RecNo(), 3);
        EXPECT_EQ(grid_.Row(), 3);
        EXPECT_EQ(editor->geometry(), grid_.GetCellRect(1, 3));
        Key(Qt::Key_Down, Qt::AltModifier);
        ASSERT_TRUE(editor->ListVisible());
        editor->ActiveList()->setCurrentRow(1);
        Key(Qt::Key_Return);
        EXPECT_EQ(editor->geometry(), grid_.GetCellRect(1, 3));
        ClickCell(0, 7);
        EXPECT_EQ(Mapped(),
                  (QStringList{u"姓名"_qs, {}, u"手机"_qs, u"手机"_qs, {}, {}, {}, {}, {}, {}}));
        EXPECT_TRUE(form_.FieldMap().contains(u"Sex=手机"_qs));
    }
}

// The column list of an eleven-column file drops down with ten of its names in view.
TEST_F(MappingGridTest, TheColumnListShowsTenRows) {
    QStringList names;
    for (int i = 1; i <= 11; ++i)
        names << QStringLiteral("列%1").arg(i);
    Open(form_, Csv(u"十一列.csv"_qs, names.join(u',') + u"\r\n"_qs));
    // Eleven names, with ten of them in view at once.
    EXPECT_EQ(grid_.Columns()[1].DropDownRows(), 10U);
    ClickCell(1, 2);
    TgaInplaceEditList* editor = Editor();
    ASSERT_NE(editor, nullptr);
    Key(Qt::Key_Down, Qt::AltModifier);
    ASSERT_TRUE(editor->ListVisible());
    QListWidget* list = editor->ActiveList();
    EXPECT_EQ(list->count(), 11);
    // The list's height is ten row heights plus 4.
    EXPECT_EQ(list->height(), 10 * list->sizeHintForRow(0) + 4);
    Key(Qt::Key_Escape);
}

// Delete edits the text (it is no typed key): an emptied cell unmaps its row as the row is
// left, a cut name is a column the file lacks.
TEST_F(MappingGridTest, DeleteEmptiesOrCutsTheColumn) {
    // Delete with the whole text selected empties the cell. Leaving the row unmaps Mobile, empties
    // the preview's mobiles and shows no box.
    ClickCell(1, 4);
    TgaInplaceEditList* editor = Editor();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    Key(Qt::Key_Delete);
    EXPECT_EQ(editor->text(), QString());
    Key(Qt::Key_Down);
    EXPECT_EQ(Mapped(),
              (QStringList{u"姓名"_qs, {}, u"性别"_qs, {}, {}, u"生日"_qs, {}, {}, {}, {}}));
    EXPECT_EQ(form_.FieldMap(),
              (QStringList{u"FullName=姓名"_qs, u"Sex=性别"_qs, u"Birthday=生日"_qs}));
    EXPECT_EQ(Column(form_.OriginData(), u"Mobile"), (QStringList{QString(), QString()}));
    EXPECT_EQ(boxes_.Count(), 0U);

    // End, Left and Delete remove the last character, which leaves 姓. The file lacks that column,
    // so leaving the row shows the format box, and the mapping keeps 姓.
    ClickCell(1, 1);
    Key(Qt::Key_End);
    Key(Qt::Key_Left);
    Key(Qt::Key_Delete);
    EXPECT_EQ(editor->text(), u"姓"_qs);
    Key(Qt::Key_Down);
    ASSERT_EQ(boxes_.Count(), 1U);
    EXPECT_EQ(boxes_.Last().Text, u"要导入的文件格式错误，请修正后重试！"_qs);
    EXPECT_EQ(Mapped()[0], u"姓"_qs);
    EXPECT_TRUE(hooked_.isEmpty()) << hooked_.join(u'\n').toStdString();
}

TEST_F(MappingGridTest, TheCaptionColumnIsReadOnly) {
    struct Case {
        const char* Keys;
        std::function<void(MappingGridTest&)> Type;
    };
    const Case cases[] = {
        {"letters", [](MappingGridTest& t) { QTest::keyClicks(&t.KeyTarget(), u"abc"_qs); }},
        {"F2 and letters",
         [](MappingGridTest& t) {
             t.Key(Qt::Key_F2);
             QTest::keyClicks(&t.KeyTarget(), u"abc"_qs);
         }},
        {"Backspace and Delete",
         [](MappingGridTest& t) {
             t.Key(Qt::Key_F2);
             t.Key(Qt::Key_Backspace);
             t.Key(Qt::Key_Delete);
         }},
        {"Ctrl+V",
         [](MappingGridTest& t) {
             QApplication::clipboard()->setText(u"电话"_qs);
             t.Key(Qt::Key_F2);
             t.Key(Qt::Key_V, Qt::ControlModifier);
         }},
        {"double click",
         [](MappingGridTest& t) {
             QTest::mouseDClick(t.grid_.viewport(), Qt::LeftButton, {}, t.Cell(0, 1));
             QTest::keyClicks(&t.KeyTarget(), u"abc"_qs);
         }},
    };
    // Whatever the keys, the captions stay as MappingCaptions gives them and no row's column
    // changes.
    const QStringList mapped = Mapped();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Keys);
        ClickCell(0, 1);
        ASSERT_EQ(grid_.SelectedIndex(), 0);
        ASSERT_EQ(form_.MappingData().RecNo(), 1);
        c.Type(*this);
        if (TgaInplaceEditList* editor = Editor(); editor != nullptr && editor->isVisible()) {
            EXPECT_EQ(editor->text(), u"姓名"_qs);
        }
        Key(Qt::Key_Down);
        EXPECT_EQ(Mapped(u"SysField"), MappingCaptions());
        EXPECT_EQ(Mapped(), mapped);
        EXPECT_EQ(boxes_.Count(), 0U);
        EXPECT_TRUE(hooked_.isEmpty()) << hooked_.join(u'\n').toStdString();
    }
}

// The ten rows stay ten, whichever way the keyboard tries to add one.
TEST_F(MappingGridTest, NoRowCanBeAdded) {
    struct Case {
        const char* Name;
        int Column;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> Keys;
    };
    const Case cases[] = {
        {"Down on the last row", 1, {{Qt::Key_Down, {}}, {Qt::Key_Down, {}}}},
        {"Down on the caption of the last row", 0, {{Qt::Key_Down, {}}}},
        {"Insert", 1, {{Qt::Key_Insert, {}}}},
        {"Insert on the caption", 0, {{Qt::Key_Insert, {}}}},
        {"Tab past the last cell", 1, {{Qt::Key_Tab, {}}}},
        {"Enter on the last cell", 1, {{Qt::Key_Return, {}}}},
        {"Page down", 1, {{Qt::Key_PageDown, {}}, {Qt::Key_Down, Qt::ControlModifier}}},
    };
    // Ctrl+End reaches the last row, and the click selects the case's column there, so each key
    // sequence starts on record 10.
    const QStringList mapped = Mapped();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        grid_.setFocus();
        Key(Qt::Key_End, Qt::ControlModifier);
        ClickCell(c.Column, grid_.Row());
        ASSERT_EQ(form_.MappingData().RecNo(), 10);
        for (const auto& [key, modifiers] : c.Keys)
            Key(key, modifiers);
        TClientDataSet& mapping = form_.MappingData();
        EXPECT_EQ(mapping.RecordCount(), 10);
        EXPECT_EQ(mapping.State(), dsBrowse);
        EXPECT_EQ(mapping.RecNo(), 10);
        EXPECT_EQ(Mapped(u"SysField"), MappingCaptions());
        EXPECT_EQ(Mapped(), mapped);
        EXPECT_EQ(boxes_.Count(), 0U);
        EXPECT_TRUE(hooked_.isEmpty()) << hooked_.join(u'\n').toStdString();
    }
}

}  // namespace
}  // namespace yb
