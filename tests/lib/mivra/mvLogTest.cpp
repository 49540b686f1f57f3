/*
 * Exercises ExceptionActionHook and the shared TmvLog end to end. Through LogEnvironment,
 * LogFixture moves settings, the log folder, the runtime folder and message boxes to fresh places
 * and fixes the clock. Each test then checks the recorded boxes, the GBK XML file under base/logs
 * and, when that file cannot be written, the texts a FakeDebugViewer receives. The hook decides by
 * exception type and by thread whether a box is shown and whether an entry is written.
 */
#include "lib/mivra/mvLog.h"

#include "FakeDebugViewer.h"
#include "LogEnvironment.h"
#include "lib/mivra/mvModuleUtils.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/Clock.h"
#include "platform/win/GbkCodec.h"
#include "platform/win/Registry.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <thread>

namespace yb {
namespace {

// A type of its own, so the expected context can show TfrmSmsSend after the form's object name.
class TfrmSmsSend : public QWidget {};

// The hook's fresh folders and boxes, and a fixed clock.
class LogFixture : public ::testing::Test, protected test::LogEnvironment {
protected:
    ScopedClockOverride clock{[] { return EncodeDateTime(2008, 5, 17, 9, 3, 7); }};

    // The Log attributes of the file's entries, unescaped.
    QStringList entries() const {
        QStringList result;
        static const QRegularExpression attribute(QStringLiteral(" Log=\"([^\"]*)\"/>"));
        for (const auto& m : attribute.globalMatch(logText())) {
            QString text = m.captured(1);
            text.replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"));
            // &amp; is replaced last, so an escaped "&amp;lt;" ends as "&lt;" and not "<".
            result.append(text.replace(QStringLiteral("&amp;"), QStringLiteral("&")));
        }
        return result;
    }

    // Hand the hook an exception as if it had just been caught, without throwing it.
    static void raise(const std::exception_ptr& e) { ExceptionActionHook(e); }
    template <class E>
    static void raise(const QString& msg) {
        ExceptionActionHook(std::make_exception_ptr(E(msg)));
    }

    // Writes or removes DefaultLogLevel in the settings store, which the fixture has moved to a
    // fresh folder.
    static void setLevel(const std::optional<QString>& value) {
        TRegistry registry;
        ASSERT_TRUE(registry.OpenKey(u"SOFTWARE\\Trelm\\Mivra\\System", true));
        if (value) {
            registry.WriteString(u"DefaultLogLevel", *value);
        } else {
            registry.DeleteValue(u"DefaultLogLevel");
        }
    }
};

TEST_F(LogFixture, ContextNamesFormAndFocusedControlAndAsciiMessageShowsFixedText) {
    TfrmSmsSend form;
    form.setObjectName(QStringLiteral("frmSmsSend"));
    form.setWindowTitle(QStringLiteral("发送短信"));
    auto* memContent = new QTextEdit(&form);
    memContent->setObjectName(QStringLiteral("memContent"));
    memContent->setPlainText(QStringLiteral("你好"));
    form.show();
    QApplication::setActiveWindow(&form);
    memContent->setFocus();
    // The context names the focused control, so the test stops here if focus did not land.
    ASSERT_EQ(QApplication::focusWidget(), memContent);

    // The box caption is the application title; the old title is restored so that later tests see
    // it.
    const QString savedTitle = Application().Title();
    Application().SetTitle(QStringLiteral("短信平台"));
    raise<Exception>(QStringLiteral("boom"));
    Application().SetTitle(savedTitle);

    ASSERT_EQ(boxes.Count(), 1u);
    // For this Exception with the message boom, the box shows a fixed text, whereas the
    // EConvertError below shows its own message.
    EXPECT_EQ(boxes.Last().Text, u"操作失败！");
    EXPECT_EQ(boxes.Last().Caption, u"短信平台");
    EXPECT_EQ(boxes.Last().Icon, TMsgIcon::Error);
    EXPECT_EQ(boxes.Last().Buttons, TMsgButtons::Ok);
    // An entry holds the context sentence, with the form title, the control text and the
    // object:class pairs. It is followed by a blank line and then the class and message lines, all
    // joined by CR LF.
    EXPECT_EQ(entries(), QStringList{QStringLiteral(
                             "光标在表单“发送短信”(frmSmsSend:TfrmSmsSend) 中控件“你好”"
                             "(memContent:QTextEdit) 时, 发生 Exception 异常：boom\r\n\r\n"
                             "异常类：Exception\r\n异常信息：boom")});

    raise<EConvertError>(QStringLiteral("金额“abc”无效"));
    EXPECT_EQ(boxes.Last().Text, u"金额“abc”无效");
    EXPECT_TRUE(entries().last().contains(u"发生 EConvertError 异常：金额“abc”无效"));
}

TEST_F(LogFixture, PasswordFieldNeverReachesLogOrDebugViewer) {
    const test::FakeDebugViewer viewer;
    TfrmSmsSend form;
    form.setObjectName(QStringLiteral("frmLogin"));
    auto* edtPassword = new QLineEdit(&form);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setText(QStringLiteral("s3cret"));
    form.show();
    QApplication::setActiveWindow(&form);
    edtPassword->setFocus();

    raise<Exception>(QStringLiteral("login failed 1"));
    ASSERT_EQ(entries().size(), 1);
    // A control in password echo mode appears as six asterisks instead of its text.
    EXPECT_TRUE(entries()[0].contains(u"中控件“******”(edtPassword:QLineEdit)"));
    EXPECT_FALSE(logText().contains(u"s3cret"));

    // The same context travels to the viewer when the entry can't be written.
    QFile::remove(logFile());
    QDir(base.filePath(QStringLiteral("logs"))).removeRecursively();
    // A file where the logs folder belongs makes the write fail, so the context goes to the viewer
    // instead.
    base.write(QStringLiteral("logs"), "not a folder");
    raise<Exception>(QStringLiteral("login failed 2"));
    ASSERT_EQ(viewer.Texts().size(), 1);
    EXPECT_TRUE(viewer.Texts()[0].contains(u"******"));
    EXPECT_FALSE(viewer.Texts()[0].contains(u"s3cret"));
}

TEST_F(LogFixture, RepeatedMessageShowsBoxButIsLoggedOnce) {
    const QString a = QStringLiteral("重复 A");
    const QString b = QStringLiteral("重复 B");
    // Only an immediate repeat is skipped: A, A, B, A gives three entries, yet every call shows a
    // box.
    for (const QString& msg : {a, a, b, a})
        raise<Exception>(msg);
    EXPECT_EQ(boxes.Count(), 4u);
    const QStringList logged = entries();
    ASSERT_EQ(logged.size(), 3);
    EXPECT_TRUE(logged[0].contains(u"异常：重复 A"));
    EXPECT_TRUE(logged[1].contains(u"异常：重复 B"));
    EXPECT_TRUE(logged[2].contains(u"异常：重复 A"));
}

TEST_F(LogFixture, LevelFilterDropsHookEntriesOnlyAtFatal) {
    struct Case {
        std::optional<QString> value;
        bool logged;
    };
    // No value, an empty value, Error and Verbose all keep hook entries. Only Fatal, in any letter
    // case, drops them, and the boxes show either way.
    const Case cases[] = {{std::nullopt, true},
                          {QStringLiteral(""), true},
                          {QStringLiteral("Error"), true},
                          {QStringLiteral("ERROR"), true},
                          {QStringLiteral("Verbose"), true},
                          {QStringLiteral("fatal"), false},
                          {QStringLiteral("FATAL"), false}};
    int n = 0;
    for (const Case& c : cases) {
        setLevel(c.value);
        // Counting before each call checks that exactly one entry, or none, was added.
        const int before = static_cast<int>(entries().size());
        raise<Exception>(QStringLiteral("级别 %1").arg(++n));
        EXPECT_EQ(entries().size() - before, c.logged ? 1 : 0)
            << c.value.value_or("(missing)").toStdString();
    }
    EXPECT_EQ(boxes.Count(), std::size(cases));
}

TEST_F(LogFixture, NewFileBytesAndAppendWithoutSecondHeader) {
    const auto modules = GetModuleUtils();
    const auto net = GetNetUtils();
    // Builds one entry's exact bytes: fixed attributes from the module, host and address, then the
    // type and the text, all GBK-encoded.
    const auto entry = [&](const QString& type, const QString& log) {
        return toGbk(QStringLiteral("<Log Time=\"2008-05-17 09:03:07\" ModuleName=\"") +
                     modules->GetModuleName(HInstance()) +
                     QStringLiteral("\" ModuleVersion=\"2.0.0.0\" Host=\"") +
                     net->GetComputerName() + QStringLiteral("\" IPAddress=\"") +
                     net->GetLocalIPAddress() + QStringLiteral("\" LogType=\"") + type +
                     QStringLiteral("\" Log=\"") + log + QStringLiteral("\"/>\n\r\n"));
    };
    const QString error = QStringLiteral("错误");
    const QByteArray header = "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<Logs>\r\n";

    // A standard exception is logged under its class name without a namespace, with <, >, " and &
    // escaped, but it shows no box.
    ExceptionActionHook(std::make_exception_ptr(std::runtime_error("x<y>")));
    const QByteArray first =
        entry(error, QStringLiteral("异常类：runtime_error\r\n异常信息：x&lt;y&gt;"));
    // The header comes only with a new file; the second entry is appended straight after the
    // first.
    EXPECT_EQ(test::readFile(logFile()), header + first);
    EXPECT_EQ(boxes.Count(), 0u);  // not an Exception: logged, no box

    ExceptionActionHook(std::make_exception_ptr(std::logic_error("a\"b&c")));
    EXPECT_EQ(test::readFile(logFile()),
              header + first +
                  entry(error, QStringLiteral("异常类：logic_error\r\n异常信息：a&quot;b&amp;c")));

    // A file that exists but is empty gets the header; a bare line feed becomes CR LF.
    QFile::resize(logFile(), 0);
    // Info writes an entry of the 信息 type holding just the given text, without the hook's context
    // and class lines.
    GetLog().Info(QStringLiteral("行1\n行2"));
    EXPECT_EQ(test::readFile(logFile()),
              header + entry(QStringLiteral("信息"), QStringLiteral("行1\r\n行2")));
}

TEST_F(LogFixture, LogFolderFromServerSettings) {
    raise<Exception>(QStringLiteral("默认目录"));
    // Without mvServer.ini, the file goes to logs below the base folder.
    const QString file = base.filePath(QStringLiteral("logs/mivra.elf"));
    EXPECT_TRUE(QFileInfo::exists(file));
    // The entries carry what the user typed: the file is the user's alone.
    EXPECT_EQ(QFile::permissions(file),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    // A relative LogFileDir with backslashes is taken below the base folder, so a\b leads to
    // base/a/b/mivra.elf, with both levels created.
    base.write(QStringLiteral("mvServer.ini"), toGbk(u"[System]\r\nLogFileDir=a\\b\r\n"));
    raise<Exception>(QStringLiteral("两级目录"));
    const QString nested = base.filePath(QStringLiteral("a/b/mivra.elf"));
    ASSERT_TRUE(QFileInfo::exists(nested));
    EXPECT_TRUE(fromGbk(test::readFile(nested)).contains(u"两级目录"));

    const test::TempDir elsewhere;
    // An absolute LogFileDir is used as given.
    base.write(QStringLiteral("mvServer.ini"),
               toGbk(QStringLiteral("[System]\r\nLogFileDir=") +
                     elsewhere.filePath(QStringLiteral("日志")) + QStringLiteral("\r\n")));
    raise<Exception>(QStringLiteral("完整路径"));
    const QString full = elsewhere.filePath(QStringLiteral("日志/mivra.elf"));
    ASSERT_TRUE(QFileInfo::exists(full)) << "not written below the module folder";
    EXPECT_TRUE(fromGbk(test::readFile(full)).contains(u"完整路径"));
}

TEST_F(LogFixture, FolderThatCannotBeCreatedLosesOnlyTheEntry) {
    const test::FakeDebugViewer viewer;
    base.write(QStringLiteral("logs"), "a file where the folder belongs");
    raise<Exception>(QStringLiteral("无法记录"));
    ASSERT_EQ(boxes.Count(), 1u);
    // The box still shows, and the viewer receives the write error, which names the failed folder
    // with a trailing slash.
    EXPECT_EQ(boxes.Last().Text, u"无法记录");
    ASSERT_EQ(viewer.Texts().size(), 1);
    EXPECT_TRUE(viewer.Texts()[0].contains(
        QStringLiteral("TmvLog.DoClientLog 出错在写文件: , 自动创建“") +
        base.filePath(QStringLiteral("logs/")) + QStringLiteral("”目录失败：")));

    // The next entry is written once the folder can be made.
    QFile::remove(base.filePath(QStringLiteral("logs")));
    // No failed state is kept: the next entry is written once the folder can be made.
    raise<Exception>(QStringLiteral("可以记录"));
    EXPECT_EQ(entries().size(), 1);
}

TEST_F(LogFixture, AnEntryTheDiskCantHoldIsLostWhole) {
    raise<Exception>(QStringLiteral("第一条"));
    const QByteArray before = test::readFile(logFile());
    {
        // Lets the file grow by only 40 bytes, which is less than an entry, so the second entry
        // cannot fit.
        const test::ScopedFileSizeLimit fullDisk(static_cast<rlim_t>(before.size()) + 40);
        raise<Exception>(QStringLiteral("磁盘已满"));
    }
    EXPECT_EQ(boxes.Count(), 2u) << "the box still shows";
    // The file is byte for byte as before, so no partly written entry is left behind, and the
    // third entry follows the first directly.
    EXPECT_EQ(test::readFile(logFile()), before);
    raise<Exception>(QStringLiteral("第三条"));
    const QStringList written = entries();
    ASSERT_EQ(written.size(), 2);
    EXPECT_TRUE(written[0].endsWith(u"第一条"));
    EXPECT_TRUE(written[1].endsWith(u"第三条"));
}

TEST_F(LogFixture, OtherThreadOnlyLogsAndSkipsNotifications) {
    std::thread worker([] {
        // Off the user-interface thread no box is shown, and an ENotification is not even logged.
        raise<ENotification>(QStringLiteral("线程通知"));
        raise<EConvertError>(QStringLiteral("线程错误"));
    });
    worker.join();
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_EQ(
        entries(),
        QStringList{QStringLiteral("线程错误\r\n\r\n异常类：EConvertError\r\n异常信息：线程错误")});

    // On the user-interface thread a notification is an ordinary entry with a box.
    raise<ENotification>(QStringLiteral("主线程通知"));
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(entries().size(), 2);
}

TEST_F(LogFixture, SilentAbortShowsAndLogsNothing) {
    // EAbort is silent: not even the log file is created.
    ExceptionActionHook(std::make_exception_ptr(EAbort()));
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_FALSE(QFileInfo::exists(logFile()));
}

TEST_F(LogFixture, HandleExceptionLogsWithPrefixAndNoBox) {
    // HandleException logs the exception but shows no box.
    GetLog().HandleException(QStringLiteral("保存时："),
                             std::make_exception_ptr(Exception(QStringLiteral("磁盘已满"))));
    EXPECT_EQ(boxes.Count(), 0u);
    ASSERT_EQ(entries().size(), 1);
    EXPECT_TRUE(entries()[0].endsWith(
        u"发生 Exception 异常：磁盘已满\r\n\r\n异常类：Exception\r\n异常信息：磁盘已满"));

    GetLog().ShowException(QStringLiteral("打开时"),
                           std::make_exception_ptr(Exception(QStringLiteral("文件损坏"))));
    ASSERT_EQ(boxes.Count(), 1u);
    // ShowException both logs and shows a box, whose text is the prefix, a CR, then the message.
    EXPECT_EQ(boxes.Last().Text, u"打开时\r文件损坏");
    EXPECT_EQ(entries().size(), 2);
}

TEST_F(LogFixture, LogTypesAndWeights) {
    const char16_t* names[] = {u"调试", u"信息", u"警告", u"错误", u"异常",
                               u"系统", u"设计", u"操作", u"入侵", u"删除"};
    // Weights 0 to 4 rise from debug to exception; the remaining five types all weigh 1, like
    // info.
    const int weights[] = {0, 1, 2, 3, 4, 1, 1, 1, 1, 1};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(LogTypeName(static_cast<TmvLogType>(i)), QString::fromUtf16(names[i]));
        EXPECT_EQ(LogTypeWeight(static_cast<TmvLogType>(i)), weights[i]);
    }
    // Default level Info: a debug entry is dropped, an info entry written.
    GetLog().Debug(QStringLiteral("调试行"));
    GetLog().Info(QStringLiteral("信息行"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("信息行")});
}

}  // namespace
}  // namespace yb
