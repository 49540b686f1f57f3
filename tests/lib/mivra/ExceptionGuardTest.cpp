/*
 * Tests how RunGuarded routes what the code it runs throws, and how Guarded wraps slots. Guarded
 * code either completes, in which case RunGuarded returns true, or is stopped. Abort is stopped
 * silently. An exception whose class has a registered handler goes to the handler registered for
 * that class, subclasses included. Anything else goes to the runtime's hook, which logs it and may
 * show a message box. The LogEnvironment base supplies boxes and logText. Registrations last only
 * as long as their returned objects, the latest one wins, and class handlers run only on the
 * interface thread.
 */
#include "platform/ui/ExceptionGuard.h"

#include "LogEnvironment.h"
#include "lib/mivra/mvLog.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/GbkCodec.h"
#include "platform/win/SysUtils.h"
#include "support/TestSupport.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace yb {
namespace {

YB_DECLARE_EXCEPTION(EFormError, Exception);
YB_DECLARE_EXCEPTION(EFormDetailError, EFormError);

class GuardFixture : public ::testing::Test, protected test::LogEnvironment {};

TEST_F(GuardFixture, RoutesByExceptionClass) {
    QStringList taken;
    const auto registration = RegisterExceptionHandler<EFormError>([&](const EFormError& e) {
        taken.append(QString::fromLatin1(e.ClassName()) + e.Message());
    });

    struct Case {
        std::function<void()> code;
        bool completed;
        std::size_t boxes;  // shown by the runtime's hook
        qsizetype taken;    // by the class handler
        bool logged;
    };
    // The counts are cumulative across the cases, since neither boxes nor taken is reset.
    // EFormDetailError reaches the EFormError handler as a subclass, and runtime_error leaves the
    // box count at 1, so it showed no box.
    const Case cases[] = {
        {[] {}, true, 0, 0, false},
        {[] { Abort(); }, false, 0, 0, false},
        {[] { throw EFormError(QStringLiteral("表单错误")); }, false, 0, 1, false},
        {[] { throw EFormDetailError(QStringLiteral("明细错误")); }, false, 0, 2, false},
        {[] { throw Exception(QStringLiteral("其他错误")); }, false, 1, 2, true},
        {[] { throw std::runtime_error("raw"); }, false, 1, 2, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunGuarded(c.code), c.completed);
        EXPECT_EQ(boxes.Count(), c.boxes);
        EXPECT_EQ(taken.size(), c.taken);
    }
    EXPECT_EQ(taken, (QStringList{QStringLiteral("EFormError表单错误"),
                                  QStringLiteral("EFormDetailError明细错误")}));
    EXPECT_EQ(boxes.Last().Text, u"其他错误");  // the std::exception showed none
    // The log names the class and the message for an Exception, but only the class for a standard
    // exception.
    EXPECT_TRUE(logText().contains(u"发生 Exception 异常：其他错误"));
    EXPECT_TRUE(logText().contains(u"异常类：runtime_error"));
    // Exceptions taken by a class handler are not logged.
    EXPECT_FALSE(logText().contains(u"表单错误"));
}

TEST_F(GuardFixture, HandlerEndsWithItsRegistrationAndLatestWins) {
    int first = 0;
    int second = 0;
    {
        const auto outer =
            RegisterExceptionHandler<EFormError>([&](const EFormError&) { ++first; });
        {
            const auto inner =
                RegisterExceptionHandler<EFormError>([&](const EFormError&) { ++second; });
            // While inner is alive, it shadows outer for EFormError.
            RunGuarded([] { throw EFormError(QStringLiteral("内层")); });
        }
        RunGuarded([] { throw EFormError(QStringLiteral("外层")); });
    }
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    // Once both registrations are destroyed, EFormError falls through to the hook's box.
    RunGuarded([] { throw EFormError(QStringLiteral("无处理器")); });
    EXPECT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().Text, u"无处理器");
}

TEST_F(GuardFixture, FailingHandlerGoesToTheHook) {
    const auto registration = RegisterExceptionHandler<EFormError>(
        [](const EFormError&) { throw Exception(QStringLiteral("处理器失败")); });
    RunGuarded([] { throw EFormError(QStringLiteral("原始")); });
    ASSERT_EQ(boxes.Count(), 1u);
    // An exception thrown inside a handler replaces the original in the box.
    EXPECT_EQ(boxes.Last().Text, u"处理器失败");
}

TEST_F(GuardFixture, ClassHandlersRunOnlyOnTheInterfaceThread) {
    int taken = 0;
    const auto registration =
        RegisterExceptionHandler<EFormError>([&](const EFormError&) { ++taken; });
    std::thread worker(
        [] { RunGuarded([] { throw EFormError(QStringLiteral("后台表单错误")); }); });
    worker.join();
    // On a worker thread the registered handler is skipped and no box is shown; the exception is
    // only logged.
    EXPECT_EQ(taken, 0);
    EXPECT_EQ(boxes.Count(), 0u);
    EXPECT_TRUE(logText().contains(u"后台表单错误"));
}

TEST_F(GuardFixture, GuardedSlotReceivesSignalArguments) {
    QLineEdit edit;
    QStringList seen;
    // Guarded accepts slots with or without the signal's arguments. The exception thrown for "坏"
    // stops only its own slot: the second slot still records "无参数", and the message appears in one
    // box.
    QObject::connect(&edit, &QLineEdit::textChanged, &edit, Guarded([&](const QString& text) {
        seen.append(text);
        if (text == u"坏") throw Exception(QStringLiteral("输入“坏”无效"));
    }));
    QObject::connect(&edit, &QLineEdit::textChanged, &edit,
                     Guarded([&] { seen.append(QStringLiteral("无参数")); }));
    edit.setText(QStringLiteral("好"));
    edit.setText(QStringLiteral("坏"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("好"), QStringLiteral("无参数"),
                                 QStringLiteral("坏"), QStringLiteral("无参数")}));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().Text, u"输入“坏”无效");
}

}  // namespace
}  // namespace yb
