/*
 * Checks the idle-procedure chain and the window manager that wraps form controls in adapters. A
 * TMessageManager takes over the application's idle handler while it lives. Each idle pass runs
 * its registered procedure and data pairs in order, then hands on to the handler it replaced. The
 * destructor puts that handler back. TWindowsManager, when active, builds one container per
 * registered form and one per nested widget group, with an adapter for each control whose class
 * has a registered factory. It tracks controls added or removed later and drops forms that are
 * destroyed. The tests share the global log `calls`, which SetUp empties before every test.
 */
#include "client/shell/uWindowsManager.h"

#include "platform/ui/ExceptionGuard.h"
#include "platform/win/SysUtils.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace yb {
namespace {

// Every idle procedure and handler below appends to this log, so each test can compare the exact
// order of calls within one pass.
std::vector<std::string> calls;

// Reads its data as a C string, so it must only be registered with dataA or dataB.
void procP(void* data) {
    calls.push_back("p(" + std::string(static_cast<const char*>(data)) + ")");
}

void procQ(void* data) {
    calls.push_back("q(" + std::string(static_cast<const char*>(data)) + ")");
}

// Mutable arrays, so their addresses can be passed as the untyped data pointer; the pointer value
// is what registration and removal match on.
char dataA[] = "a";
char dataB[] = "b";

// Puts the application's idle handler back as the test found it.
class WindowsManager : public ::testing::Test {
protected:
    void SetUp() override { calls.clear(); }
    // Restores the handler saved at construction, so a manager or lambda installed by a test
    // cannot leak into the next test.
    void TearDown() override { Application().SetOnIdle(saved_); }

    void setEarlierHandler() {
        // Installed before the test's manager exists, so that manager replaces this handler and
        // must forward to it after its own procedures.
        Application().SetOnIdle([](TApplication&, bool&) { calls.emplace_back("earlier"); });
    }

private:
    // The process-wide manager, once made, stays in the chain.
    TIdleEvent saved_ = (static_cast<void>(GetWindowsManager()), Application().OnIdle());
};

TEST_F(WindowsManager, IdlePassRunsRegistrationsInOrderThenTheEarlierHandler) {
    setEarlierHandler();
    {
        // Scoped to the block so the test can check the handler chain after the destructor has
        // run.
        TMessageManager manager;
        manager.AddIdleProc(procP, dataA);
        manager.AddIdleProc(procP, dataB);
        manager.AddIdleProc(procQ, dataA);
        // A single pass: p(a), p(b) and q(a) run in registration order, then the replaced handler
        // runs once.
        Application().Idle();
        EXPECT_EQ(calls, (std::vector<std::string>{"p(a)", "p(b)", "q(a)", "earlier"}));

        // Only the pair equal in both goes.
        calls.clear();
        manager.RemoveIdleProc(procP, dataB);
        // procQ was never registered with dataB, so this removal matches nothing and leaves q(a)
        // running.
        manager.RemoveIdleProc(procQ, dataB);
        Application().Idle();
        EXPECT_EQ(calls, (std::vector<std::string>{"p(a)", "q(a)", "earlier"}));
    }
    // The manager gone, the earlier handler is the application's again.
    calls.clear();
    Application().Idle();
    EXPECT_EQ(calls, (std::vector<std::string>{"earlier"}));
}

TEST_F(WindowsManager, TheEventLoopRunsTheIdlePassBeforeItWaits) {
    setEarlierHandler();
    TMessageManager manager;
    manager.AddIdleProc(procP, dataA);
    QEventLoop loop;
    // The timer ends the loop after 20 ms; by then the dispatcher has gone idle at least once,
    // before any waiting.
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
    // More than one idle pass may run in 20 ms, so only the first two entries are checked.
    ASSERT_GE(calls.size(), 2U);
    EXPECT_EQ(calls[0], "p(a)");
    EXPECT_EQ(calls[1], "earlier");
}

// Registrations changed by a procedure while the chain runs.
struct ChainEdit {
    TMessageManager* Manager = nullptr;
};
// Gives procRemovingQ the manager to edit, because an idle procedure receives only its data
// pointer.
ChainEdit edit;

void procRemovingQ(void* data) {
    calls.emplace_back("remove q");
    // Removes the q procedure registered with the same data this one was given, which in the test
    // below is dataA.
    edit.Manager->RemoveIdleProc(procQ, data);
    edit.Manager->AddIdleProc(procP, dataB);
}

TEST_F(WindowsManager, AProcedureMayChangeTheChainWhileItRuns) {
    TMessageManager manager;
    edit.Manager = &manager;
    manager.AddIdleProc(procRemovingQ, dataA);
    manager.AddIdleProc(procQ, dataA);
    manager.AddIdleProc(procP, dataA);
    // Trace: procRemovingQ runs and removes q(a) before q(a)'s turn, so q(a) is skipped. It
    // appends p(b), which does not run in this pass. p(a) then runs. No earlier handler was
    // installed here, so nothing else is logged.
    Application().Idle();
    // q(a) was removed before its turn; p(b) joins from the next pass.
    EXPECT_EQ(calls, (std::vector<std::string>{"remove q", "p(a)"}));
    calls.clear();
    // With the editing procedure gone, the next pass shows that p(b) was appended after p(a).
    manager.RemoveIdleProc(procRemovingQ, dataA);
    Application().Idle();
    EXPECT_EQ(calls, (std::vector<std::string>{"p(a)", "p(b)"}));
}

TEST_F(WindowsManager, GetWindowsManagerIsOneManagerInTheIdleChain) {
    TWindowsManager& manager = GetWindowsManager();
    EXPECT_EQ(&manager, &GetWindowsManager());
    // The shared manager starts inactive, so registering a procedure on it builds no adapters.
    EXPECT_FALSE(manager.Active());
    manager.AddIdleProc(procQ, dataB);
    Application().Idle();
    // Removed before the check so that a failure cannot leave q(b) running in later tests through
    // the process-wide manager.
    manager.RemoveIdleProc(procQ, dataB);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "q(b)"), calls.end());
}

// An adapter the test registers for line edits.
struct AdapterLog {
    std::vector<std::string> Events;
};
AdapterLog adapterLog;

// Logs creation, activation and destruction under the control's object name, so the tests can
// check when the manager creates, switches and frees adapters.
class TFakeAdapter : public TControlAdapter {
public:
    explicit TFakeAdapter(QWidget* control) : TControlAdapter(control) {
        adapterLog.Events.push_back("create " + control->objectName().toStdString());
    }
    ~TFakeAdapter() override { adapterLog.Events.push_back("free " + name_); }
    TFakeAdapter(const TFakeAdapter&) = delete;
    TFakeAdapter& operator=(const TFakeAdapter&) = delete;
    void Activate(bool active) override {
        adapterLog.Events.push_back((active ? "on " : "off ") + name_);
    }

private:
    // Copied once at construction, so the off and free entries carry the name without reading the
    // control again.
    std::string name_ = Control()->objectName().toStdString();
};

TEST_F(WindowsManager, ActiveManagerWrapsFormsAndControlsWithRegisteredAdapters) {
    adapterLog.Events.clear();
    TWindowsManager manager;
    manager.RegisterAdapterClass(QStringLiteral("QLineEdit"), [](QWidget* control) {
        return std::make_unique<TFakeAdapter>(control);
    });
    QWidget form;
    auto* edit1 = new QLineEdit(&form);
    edit1->setObjectName(QStringLiteral("edit1"));
    auto* group = new QWidget(&form);
    auto* edit2 = new QLineEdit(group);
    edit2->setObjectName(QStringLiteral("edit2"));
    new QPushButton(&form);  // no adapter registered for buttons
    form.show();

    // Activation is what wraps the shown form: a container for the form, a nested container for
    // group, and an adapter per line edit, each switched on.
    manager.SetActive(true);
    ASSERT_TRUE(manager.IsFormRegistered(&form));
    TWincontrolContainer* container = manager.ContainerOfForm(&form);
    ASSERT_NE(container, nullptr);
    EXPECT_NE(container->AdapterOf(edit1), nullptr);
    ASSERT_NE(container->ContainerOf(group), nullptr);
    EXPECT_NE(container->ContainerOf(group)->AdapterOf(edit2), nullptr);
    EXPECT_NE(std::find(adapterLog.Events.begin(), adapterLog.Events.end(), "on edit1"),
              adapterLog.Events.end());
    EXPECT_NE(std::find(adapterLog.Events.begin(), adapterLog.Events.end(), "on edit2"),
              adapterLog.Events.end());

    // A control put on the form gets its adapter at once; one taken off loses it.
    adapterLog.Events.clear();
    QLineEdit loose;
    loose.setObjectName(QStringLiteral("edit3"));
    // The adapter exists as soon as setParent returns, with no event loop pass in between.
    loose.setParent(&form);
    EXPECT_NE(container->AdapterOf(&loose), nullptr);
    EXPECT_EQ(adapterLog.Events, (std::vector<std::string>{"create edit3", "on edit3"}));
    adapterLog.Events.clear();
    // Taking the control off the form switches its adapter off and then destroys it, in that
    // order.
    loose.setParent(nullptr);
    EXPECT_EQ(container->AdapterOf(&loose), nullptr);
    EXPECT_EQ(adapterLog.Events, (std::vector<std::string>{"off edit3", "free edit3"}));

    adapterLog.Events.clear();
    // Deactivation only switches the adapters off, in the order the controls were created; no free
    // entry shows they are kept.
    manager.SetActive(false);
    EXPECT_EQ(adapterLog.Events, (std::vector<std::string>{"off edit1", "off edit2"}));
}

TEST_F(WindowsManager, ADestroyedFormLeavesTheManager) {
    TWindowsManager manager;
    auto form = std::make_unique<QWidget>();
    new QLineEdit(form.get());
    manager.RegisterForm(form.get());
    // Registering the same form twice keeps a single entry.
    manager.RegisterForm(form.get());
    EXPECT_EQ(manager.FormCount(), 1);
    // Destroying the form removes it from the manager with no explicit unregister call.
    form.reset();
    EXPECT_EQ(manager.FormCount(), 0);
}

TEST_F(WindowsManager, ATopContainerWhoseControlIsNoFormReportsAnInternalError) {
    QString reported;
    // The handler is registered for the lifetime of this object, so errors are caught only within
    // this test.
    const auto registration = RegisterExceptionHandler<Exception>(
        [&](const Exception& error) { reported = error.Message(); });
    TWindowsManager manager;
    QWidget host;
    auto form = std::make_unique<QWidget>();
    manager.RegisterForm(form.get());
    // Once reparented, the registered form is no longer a top-level window, so its container's
    // control has no form when it is destroyed below.
    form->setParent(&host);  // no longer a window of its own
    form.reset();
    // The report carries the library's internal-error text instead of an exception escaping the
    // destruction.
    EXPECT_EQ(reported, QStringLiteral("程序内部错误，WinControl的Parent为nil！"));
}

}  // namespace
}  // namespace yb
