/*
 * Drives the import/export wizard dialog end to end against the demo server. Each test moves the
 * form through its type, file, progress and result pages by clicking named buttons, answering
 * recorded file dialogs and running modal hooks. It then checks the page shown, the mapping and
 * preview data, the message boxes and the rows stored on the server. The WizardTest fixture signs
 * in the demo administrator, points HOME into a temporary directory and collects hooked exception
 * messages as strings. Its helpers bundle the click sequences that imports need and assume the
 * form starts on the type page.
 */
#include "client/messaging/fuImportExport.h"

#include "MessagingTestSupport.h"
#include "client/messaging/uProgress.h"
#include "lib/UIclassic/utlSMSGrid.h"
#include "lib/mivra/mvRuntimeIntf.h"
#include "platform/ui/ExceptionGuard.h"
#include "platform/ui/FileDialog.h"
#include "platform/win/GbkCodec.h"
#include "support/XlsReadBack.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>

namespace yb {
namespace {

using test::Control;
using test::TempDir;

class WizardTest : public test::DemoServerTest {
protected:
    // home_ is built from dir_, which works only because dir_ is declared before home_ and so is
    // initialised first. Creating home/Desktop gives the desktop export in
    // ExportWritesTheAddressBook a folder to write into.
    WizardTest() : home_("HOME", dir_.filePath(u"home"_qs).toLocal8Bit()) {
        QDir().mkpath(dir_.filePath(u"home/Desktop"_qs));
        // The demo administrator: six contacts, groups "客户" and "同事".
        SignIn(u"13800138000"_qs, u"demo123"_qs);
        // Only the Exception type is caught, and its message is appended to hooked_. Tests clear
        // hooked_ right before the step whose errors they count.
        SetExceptionHook([this](const std::exception_ptr& error) {
            try {
                std::rethrow_exception(error);
            } catch (const Exception& e) {
                hooked_ << e.Message();
            }
        });
    }
    // Clears the hook so no later code calls a lambda that captured this fixture after it is
    // destroyed.
    ~WizardTest() override { SetExceptionHook({}); }

    // Encodes the text as GBK, writes it under dir_, and returns the path that the Open and
    // ImportCsv helpers take.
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
    // Walks the dataset from First to Eof and leaves the cursor at the end; callers read nothing
    // afterwards.
    static QStringList Column(TDataSet& ds, const char16_t* field) {
        QStringList values;
        for (ds.First(); !ds.Eof(); ds.Next())
            values << ds.FieldByName(field).AsString();
        return values;
    }
    // Chooses the type and goes on to its file page.
    static void ChooseType(TfmImportExport& form, const QString& text) {
        auto& list = Control<QListWidget>(form, "lstActionType");
        // If the text is missing, indexOf gives -1 and setCurrentRow(-1) leaves no current row, so
        // Next then runs without a chosen type.
        list.setCurrentRow(int(Items(list).indexOf(text)));
        Click(form, "btnNext");
    }
    // Opens a file through the dialog on the file page.
    void Open(TfmImportExport& form, const QString& path) {
        // The answer is queued before the click because the button opens the dialog synchronously.
        dialogs_.Answer(path);
        Click(form, "btnOpen");
    }
    // A CSV import up to the result page.
    void ImportCsv(TfmImportExport& form, const QString& path) {
        ChooseType(form, u"导入CSV格式文件"_qs);
        Open(form, path);
        // Next on the file page runs the import itself, so the form is on the result page when
        // this returns.
        Click(form, "btnNext");
    }
    // Finds the mapping row by its system-field caption and writes the file column into
    // ImportColumn; the ASSERT ends only this helper on a miss.
    void SetMapping(TfmImportExport& form, const QString& caption, const QString& column) {
        TClientDataSet& mapping = form.MappingData();
        ASSERT_TRUE(mapping.Locate(u"SysField", caption));
        mapping.Edit();
        mapping.FieldByName(u"ImportColumn").SetAsString(column);
        mapping.Post();
    }
    // The where text is spliced into the SQL as written, and values come out flattened row by row,
    // field by field: three fields of one contact give three strings.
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

    // Must stay declared above home_, whose initialiser reads it.
    TempDir dir_;
    test::ScopedEnv home_;
    // Records each file-dialog request (kind, filter) and returns the queued answers in turn.
    TRecordedFileDialogs dialogs_;
    QStringList hooked_;
};

// Header plus two rows; the second has sex "未知" and no birthday. The preview test expects Sex to
// come out as {"男", empty}, so "未知" is read as no value.
const QString kTwoRows =
    u"编号,姓名,手机号码,性别,生日\r\n"
    "A1,张三,13912345671,男,1990-05-17\r\n"
    "A2,李四,13912345672,未知,\r\n"_qs;

TEST_F(WizardTest, TypeListFollowsModeAndVersion) {
    // One expected type list per Windows major version and mode; version 5 adds the WAB, Windows
    // address book and Outlook imports.
    struct Case {
        int Version;
        bool Receiver;
        QString Caption;
        QStringList Types;
    };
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
        // Overrides the reported Windows version for this iteration only; the mask and the form
        // are both built under it.
        const ScopedWindowsMajorVersion version(c.Version);
        const int mask = c.Receiver ? ReceiverModeTypeMask(WindowsMajorVersion())
                                    : SaveModeTypeMask(WindowsMajorVersion());
        TfmImportExport form(c.Receiver, mask);
        EXPECT_EQ(form.windowTitle(), c.Caption);
        auto& list = Control<QListWidget>(form, "lstActionType");
        EXPECT_EQ(Items(list), c.Types) << c.Version;
        // The first type starts selected, and the description box already shows that type's text.
        EXPECT_EQ(list.currentRow(), 0);
        EXPECT_EQ(Control<QPlainTextEdit>(form, "memDescription").toPlainText(),
                  u"导入Excel格式文件"_qs);
    }
    TfmImportExport form(false, 99);
    // Row 1 is the CSV import under this mask, so its description replaces the first row's.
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
    // Item 3 is the CSV export here; a double click advances like Next.
    QListWidgetItem* exportCsv = list.item(3);
    list.setCurrentItem(exportCsv);
    emit list.itemDoubleClicked(exportCsv);
    auto& edit = Control<QLineEdit>(form, "edtFileName");
    EXPECT_EQ(form.Page(), TWizardPage::File);
    EXPECT_EQ(Control<QLabel>(form, "lblFileName").text(), u"请选择导出的文件名:"_qs);
    EXPECT_FALSE(edit.isReadOnly());
    EXPECT_TRUE(edit.text().isEmpty());
    EXPECT_TRUE(Control<QWidget>(form, "pnlSetting").isHidden());
    EXPECT_TRUE(Control<QPushButton>(form, "btnPrev").isEnabled());
    // A name of spaces counts as empty: Next stays on the file page and moves focus to the edit.
    edit.setText(u"  "_qs);
    Click(form, "btnNext");
    EXPECT_EQ(form.Page(), TWizardPage::File);
    EXPECT_EQ(form.focusWidget(), &edit);
    Click(form, "btnPrev");
    EXPECT_EQ(form.Page(), TWizardPage::Type);
    // Clears the typed export name before switching to an import, whose file name edit is
    // read-only.
    edit.clear();
    ChooseType(form, u"导入Excel格式文件"_qs);
    EXPECT_EQ(Control<QLabel>(form, "lblFileName").text(), u"请选择导入的文件名:"_qs);
    EXPECT_TRUE(edit.isReadOnly());
    EXPECT_FALSE(Control<QWidget>(form, "pnlSetting").isHidden());
}

TEST_F(WizardTest, OpeningACsvMapsItsColumnsAndFillsThePreview) {
    TfmImportExport form(false, 99);
    form.show();
    ChooseType(form, u"导入CSV格式文件"_qs);
    Open(form, Csv(u"两人.csv"_qs, kTwoRows));
    ASSERT_EQ(dialogs_.Requests().size(), 1U);
    EXPECT_EQ(dialogs_.Requests()[0].Kind, TFileDialogKind::Open);
    EXPECT_EQ(dialogs_.Requests()[0].Filter, u"CSV 文件(*.csv)|*.csv"_qs);
    // Column 1 of the settings grid offers the file's header names, in file order, as its pick
    // list.
    EXPECT_EQ(form.dgGrdSetting().Columns()[1].PickList(),
              (QStringList{u"编号"_qs, u"姓名"_qs, u"手机号码"_qs, u"性别"_qs, u"生日"_qs}));
    // Ten mapping rows exist. Automatic matching filled rows 1, 3, 4 and 6 from 姓名, 性别, 手机号码 and
    // 生日, and left 编号 unmatched. FieldMap lists only the filled pairs, in mapping order.
    EXPECT_EQ(
        Column(form.MappingData(), u"ImportColumn"),
        (QStringList{u"姓名"_qs, {}, u"性别"_qs, u"手机号码"_qs, {}, u"生日"_qs, {}, {}, {}, {}}));
    EXPECT_EQ(form.FieldMap(), (QStringList{u"FullName=姓名"_qs, u"Sex=性别"_qs,
                                            u"Mobile=手机号码"_qs, u"Birthday=生日"_qs}));
    EXPECT_EQ(Column(form.OriginData(), u"Sex"), (QStringList{u"男"_qs, QString()}));

    // A new mapping refreshes the preview at once: Mobile now reads 编号's values A1 and A2, and no
    // box appears.
    SetMapping(form, u"移动电话"_qs, u"编号"_qs);
    EXPECT_EQ(Column(form.OriginData(), u"Mobile"), (QStringList{u"A1"_qs, u"A2"_qs}));
    EXPECT_EQ(boxes_.Count(), 0U);
    // 电话 is not a column of the file, so the change raises exactly one information box.
    SetMapping(form, u"固定电话"_qs, u"电话"_qs);
    ASSERT_EQ(boxes_.Count(), 1U);
    EXPECT_EQ(boxes_.Last().Text, u"要导入的文件格式错误，请修正后重试！"_qs);
    EXPECT_EQ(boxes_.Last().Caption, u"提示"_qs);
    EXPECT_EQ(boxes_.Last().Icon, TMsgIcon::Information);
    // The mapping has its ten rows only.
    form.MappingData().Last();
    // Appending from the last row throws, and the count stays at ten.
    EXPECT_ANY_THROW(form.MappingData().Append());
    EXPECT_EQ(form.MappingData().RecordCount(), 10);
}

TEST_F(WizardTest, ImportShowsTheResultMarkedWithTheGroups) {
    TfmImportExport form(false, 99);
    form.show();
    ImportCsv(form, Csv(u"两人.csv"_qs, kTwoRows));
    EXPECT_EQ(Control<QLabel>(form, "lblProgress").text(), u"正在导入..."_qs);
    const auto& bar = Control<QProgressBar>(form, "pbProgress");
    // After the import the bar reads full.
    EXPECT_EQ(bar.value(), bar.maximum());
    EXPECT_EQ(form.Page(), TWizardPage::Result);
    EXPECT_EQ(form.ResultData().RecordCount(), 2);
    // Marks hold 1-based record numbers, and every imported row starts marked.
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
    // The group combo starts with an empty entry, followed by the account's groups in order.
    EXPECT_EQ(groupItems(), (QStringList{QString(), u"客户"_qs, u"同事"_qs}));
    EXPECT_EQ(Control<QToolButton>(form, "btnAddGroup").toolTip(), u"添加分组"_qs);
    {
        // The hook answers the add-group dialog. Its scope ends before the selection clicks so
        // those run unhooked.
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
    // Prev from the result page returns to the file page, not the type page.
    Click(form, "btnPrev");
    EXPECT_EQ(form.Page(), TWizardPage::File);
}

TEST_F(WizardTest, ExcelImportFindsTheMobileColumn) {
    // In receiver mode with this mask, Excel import is the first and selected type, so a single
    // Next reaches the file page.
    TfmImportExport form(true, 3);
    form.show();
    Click(form, "btnNext");
    Open(form, QStringLiteral(YB_CONTACT_FIXTURES "/contacts.xls"));
    EXPECT_EQ(dialogs_.Requests().back().Filter, u"Excel文件(*.xls)|*.xls"_qs);
    // On failure the whole field map is printed to show which column was matched instead.
    EXPECT_TRUE(form.FieldMap().contains(u"Mobile=手机"_qs))
        << form.FieldMap().join(u' ').toStdString();
    Click(form, "btnNext");
    EXPECT_EQ(Column(form.ResultData(), u"Mobile"),
              (QStringList{u"13900000001"_qs, u"13900000002"_qs}));
    // In receiver mode the last Next accepts the dialog and hands the marked rows over as
    // Receivers.
    Click(form, "btnNext");
    EXPECT_EQ(form.result(), int(QDialog::Accepted));
    ASSERT_EQ(form.Receivers().size(), 2U);
}

TEST_F(WizardTest, ImportsWithoutRowsOrWithAnErrorStay) {
    TfmImportExport form(false, 99);
    form.show();
    // With no mobile column, no row survives: the result page shows but Save stays disabled.
    ImportCsv(form, Csv(u"无手机.csv"_qs, u"姓名,备注\r\n甲,一\r\n乙,二\r\n"_qs));
    EXPECT_EQ(form.Page(), TWizardPage::Result);
    EXPECT_FALSE(Control<QPushButton>(form, "btnNext").isEnabled());
    Click(form, "btnPrev");
    EXPECT_EQ(form.Page(), TWizardPage::File);

    const QString blank = Csv(u"空.csv"_qs, u"\r\n\r\n\r\n"_qs);
    // setText works on the read-only edit, so the blank file is chosen without a dialog answer.
    Control<QLineEdit>(form, "edtFileName").setText(blank);
    hooked_.clear();
    Click(form, "btnNext");
    ASSERT_EQ(hooked_.size(), 1);
    // Three empty lines count as empty content. The error reaches the hook once, and the wizard
    // stays on the progress page with Prev, Next and Cancel enabled.
    EXPECT_EQ(hooked_[0], QStringLiteral("CSV文件“%1”导入失败，文件内容为空").arg(blank));
    EXPECT_EQ(form.Page(), TWizardPage::Progress);
    for (const char* button : {"btnPrev", "btnNext", "btnCancel"})
        EXPECT_TRUE(Control<QPushButton>(form, button).isEnabled()) << button;
}

TEST_F(WizardTest, SaveChecksRowsAndStoresTheGoodOnesInTheGroup) {
    bool saved = false;
    {
        // ShowImportExportWizard runs the dialog modally, and this hook drives it while it is
        // shown. The final Next saves and closes it.
        const ScopedModalHook hook([&](QDialog& dialog) {
            auto& form = dynamic_cast<TfmImportExport&>(dialog);
            // Row 戊 has no mobile and is dropped, leaving five records. 甲 is nine digits long, and
            // 丁 repeats 丙's mobile from the row before.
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
    // The first box confirms the count of marked records; the second reports each ignored row by
    // its 1-based record number with a reason.
    EXPECT_EQ(boxes_.Requests()[0].Text, u"您确定要保存选中的 5 条记录？"_qs);
    EXPECT_EQ(boxes_.Last().Text,
              u"保存完毕，以下记录被忽略：\n第 1行 姓名为空\n第 2行 手机号不正确\n"
              "第 3行 手机号与 13912345601 重复\n"
              "第 5行 手机号与 13912345672 重复"_qs);
    EXPECT_EQ(boxes_.Last().Caption, u"提示"_qs);
    // Only 丙 is stored, with its sex and comment, an empty birthday, and one link to the chosen
    // group 同事.
    EXPECT_EQ(Stored(u"Sex,Comment,Birthday"_qs, u"FullName = '丙'"_qs),
              (QStringList{u"男"_qs, u"老客户"_qs, QString()}));
    EXPECT_TRUE(Stored(u"Id"_qs, u"FullName in ('甲','乙','丁','戊')"_qs).isEmpty());
    EXPECT_EQ(Count(QStringLiteral("select count(*) from sms_ContactorGroup_Link l join "
                                   "sms_ContactorGroup g on g.Id = l.GroupId join sms_Contactor c "
                                   "on c.Id = l.ContactorId where g.FullName = '同事' and "
                                   "c.FullName = '丙' and l.OperId = %1")
                        .arg(OperatorId())),
              1);
}

TEST_F(WizardTest, NothingMarkedAsksNothing) {
    TfmImportExport form(false, 99);
    form.show();
    ImportCsv(form, Csv(u"两人.csv"_qs, kTwoRows));
    Click(form, "btnSelectNone");
    // With nothing marked, Save asks no question, moves focus to the grid and leaves the dialog
    // open (result 0).
    Click(form, "btnNext");
    EXPECT_EQ(boxes_.Count(), 0U);
    EXPECT_EQ(form.focusWidget(), &form.dbgResult());
    EXPECT_EQ(form.result(), 0);
}

// Names run 联系人0, 联系人1, and so on, with consecutive mobiles: 250 rows from 13600000000 end at
// 13600000249.
QString ManyRows(int count, qint64 firstMobile = 13700000000LL) {
    QString text = u"姓名,移动电话\r\n"_qs;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("联系人%1,%2\r\n").arg(i).arg(firstMobile + i);
    return text;
}

// The server's inserts in the order they come: a failure armed after `skip` of them leaves
// exactly the earlier ones stored, so the stored counts show contacts 100, links 100,
// contacts 100, links 100, contacts 50, links 50.
TEST_F(WizardTest, ManyRowsGoInBatchesEachFollowedByItsLinks) {
    struct Case {
        int Skip;  // inserts passing before one fails; -1: none fails
        int Contacts;
        int Links;
    };
    const Case cases[] = {{1, 100, 0},   {2, 100, 100}, {3, 200, 100},
                          {4, 200, 200}, {5, 250, 200}, {-1, 250, 250}};
    // Count returns the single value of this query, which is the group's Id used in the later link
    // queries.
    const QString group = QString::number(Count(
        QStringLiteral("select Id from sms_ContactorGroup where FullName = '同事' and OperId = %1")
            .arg(OperatorId())));
    // Each case moves 1000 numbers on, so its 250 mobiles never match contacts stored by an
    // earlier case and none are ignored as duplicates.
    qint64 firstMobile = 13600000000LL;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Skip);
        TfmImportExport form(false, 99);
        form.show();
        ImportCsv(form, Csv(u"多人.csv"_qs, ManyRows(250, firstMobile)));
        ASSERT_EQ(form.MarkedRecords().size(), 250U);
        Control<QComboBox>(form, "cmbGroup").setCurrentText(u"同事"_qs);
        const int contacts = Count(u"select count(*) from sms_Contactor"_qs);
        const int links =
            Count(QStringLiteral("select count(*) from sms_ContactorGroup_Link where GroupId = %1")
                      .arg(group));
        // Resets the server's call counters so the insert count checked below covers this save
        // only.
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
        // The progress window is gone whether the save finished or failed part way.
        EXPECT_EQ(ProgressWindow(), nullptr);
        if (c.Skip < 0) {
            EXPECT_TRUE(hooked_.isEmpty()) << hooked_.join(u'\n').toStdString();
            // Six inserts: three contact batches of 100, 100 and 50, each followed by its link
            // insert.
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
            // A failed insert reaches the hook once, as the server's message with its prefix, and
            // the save stops there.
            EXPECT_EQ(hooked_, QStringList{u"服务器返回错误：写入失败"_qs});
        }
        firstMobile += 1000;
    }
}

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
    // skip 1 lets the first 100-contact batch through, then the link insert fails, so only that
    // batch is stored.
    EXPECT_EQ(Count(u"select count(*) from sms_Contactor"_qs), before + 100);
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_TRUE(form.isEnabled());
    EXPECT_TRUE(form.isVisible());
    // After the failure the wizard stays shown and enabled, and Save can be pressed again.
    EXPECT_TRUE(Control<QPushButton>(form, "btnNext").isEnabled());
}

TEST_F(WizardTest, ReceiverModeHandsTheMarkedRows) {
    // 李四's mobile has nine digits, and 王五 repeats 张三's mobile.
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
            // With nothing marked, the choice keeps the dialog open and puts focus on the grid.
            // Selecting all then accepts it.
            Click(form, "btnSelectNone");
            Click(form, "btnNext");
            EXPECT_EQ(form.result(), 0);
            EXPECT_EQ(form.focusWidget(), &form.dbgResult());
            Click(form, "btnSelectAll");
            Click(form, "btnNext");
        });
        chosen = SelectImportedContactors(recs);
    }
    EXPECT_TRUE(chosen);
    // recs keeps one entry per imported row. The two rejected rows stay as empty name and mobile
    // pairs, so positions match the file.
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
    const auto gridRecords = [&form] {
        return form.dbgResult().DbView().Controller().RecordCount();
    };
    ImportCsv(form, Csv(u"两人.csv"_qs, kTwoRows));
    Click(form, "btnNext");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Receivers().size(), 2U);
    EXPECT_EQ(gridRecords(), 2);
    // The accepted form is shown again and sent back to the file page to import a three-row file.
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
    // Routes the send window's import button to the wizard, so it opens inside the send form's
    // modal loop.
    SmsPickers().SelectImportedContactors = &SelectImportedContactors;
    QStringList rows;
    // One hook serves both modal dialogs: the wizard is told apart by its type, and any other
    // dialog is the send form.
    const ScopedModalHook hook([&](QDialog& dialog) {
        if (auto* wizard = dynamic_cast<TfmImportExport*>(&dialog)) {
            ImportCsv(*wizard, file);
            Click(*wizard, "btnNext");
            return;
        }
        auto& send = dynamic_cast<TfrmSmsSend&>(dialog);
        Click(send, "btnImport");
        TStringGridModel& grid = send.Receivers();
        // Row 0 of the grid is the header. Rows without a mobile in column 2 are skipped, leaving
        // only the receivers added.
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
    const QString desktop = GetOSUtils()->GetDesktopDir();
    {
        TfmImportExport form(false, 99);
        form.show();
        ChooseType(form, u"导出CSV格式文件"_qs);
        Control<QLineEdit>(form, "edtFileName").setText(u"通讯录"_qs);
        Click(form, "btnNext");
        // After exporting, the wizard closes as rejected, so callers do not read an export as a
        // choice of receivers.
        EXPECT_EQ(form.result(), int(QDialog::Rejected));
        EXPECT_FALSE(form.isVisible());
    }
    const QString csv = desktop + u"/通讯录.csv"_qs;
    // The file is read back from GBK and split on CRLF with empty lines dropped, giving a header
    // plus one line per contact.
    const QStringList lines = fromGbk(test::readFile(csv)).split(u"\r\n"_qs, Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], u"姓名,昵称,性别,移动电话,固定电话,生日,公司,部门,职务,备注"_qs);
    EXPECT_EQ(lines.size(), contacts + 1);
    EXPECT_EQ(contacts, 6);
    ASSERT_FALSE(boxes_.Requests().empty());
    EXPECT_EQ(boxes_.Last().Text, QStringLiteral("共导出 %1 条记录到 %2").arg(contacts).arg(csv));

    // The folder 新建 does not exist yet. The Excel export is chosen through a save dialog and gets
    // .xls appended.
    const QString target = dir_.filePath(u"新建/通讯录"_qs);
    {
        TfmImportExport form(false, 99);
        form.show();
        ChooseType(form, u"导出Excel格式文件"_qs);
        Open(form, target);
        EXPECT_EQ(dialogs_.Requests().back().Kind, TFileDialogKind::Save);
        Click(form, "btnNext");
    }
    const test::TXlsContent xls = test::ReadXls(target + u".xls"_qs);
    // FREEXL_OK means the FreeXL-based reader opened the workbook without error.
    ASSERT_EQ(xls.Error, FREEXL_OK);
    ASSERT_EQ(xls.Rows.size(), std::size_t(contacts + 1));
    EXPECT_EQ(xls.Rows[0],
              (QStringList{u"姓名"_qs, u"昵称"_qs, u"性别"_qs, u"移动电话"_qs, u"固定电话"_qs,
                           u"生日"_qs, u"公司"_qs, u"部门"_qs, u"职务"_qs, u"备注"_qs}));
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
        // Both reject and close must be refused while work runs; after the import finishes, the
        // form is still visible and on the result page.
        refused = form.isVisible() && form.Busy();
    });
    Click(form, "btnNext");
    EXPECT_TRUE(refused);
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.Page(), TWizardPage::Result);
}

}  // namespace
}  // namespace yb
