// The host's scripted input against dialogs that are busy: a step waits for its control, only
// message boxes are closed while steps remain, and a step waits until the code after a closed
// dialog has run.

#include "host/ybHostScript.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

namespace yb {
namespace {

// A modal wizard whose Next button is disabled while it works.
struct TBusyWizard {
    TBusyWizard() {
        dialog.setWindowTitle(QStringLiteral("导入向导"));
        next = new QPushButton(QStringLiteral("下一步"), &dialog);
        next->setObjectName(QStringLiteral("btnNext"));
        next->setEnabled(false);
        QObject::connect(next, &QPushButton::clicked, &dialog, &QDialog::accept);
        dialog.open();
    }
    // Works for `ms`, letting events (and the script's ticks) run meanwhile.
    static void Work(int ms) {
        const QDeadlineTimer busy(ms);
        while (!busy.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QDialog dialog;
    QPushButton* next = nullptr;
};

// A script of one step, press:btnNext, that closes boxes and notes what it prints and how
// it finishes.
struct TPressNextScript {
    explicit TPressNextScript(int patienceMs)
        : script({*ParseHostScriptStep(QStringLiteral("press:btnNext"))}, true,
                 [this](const QString& line) { printed << line; }) {
        script.OnFinished([this](bool ok) { finished = ok; }, patienceMs);
    }
    bool WaitUntilFinished() {
        return QTest::qWaitFor([this] { return finished.has_value(); }, 10'000);
    }
    std::string Printed() const { return printed.join(u'\n').toStdString(); }

    QStringList printed;
    std::optional<bool> finished;
    THostScript script;
};

TEST(HostScript, AStepWaitsForItsDisabledControlAndOnlyBoxesAreClosed) {
    TBusyWizard wizard;
    TPressNextScript run(20'000);

    TBusyWizard::Work(300);
    EXPECT_TRUE(wizard.dialog.isVisible()) << run.Printed();
    QMessageBox box(QMessageBox::Warning, QStringLiteral("系统提示"), QStringLiteral("导入了2行"),
                    QMessageBox::Ok, &wizard.dialog);
    box.open();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box.isVisible(); }, 10'000))
        << "the message box was not closed";
    TBusyWizard::Work(100);
    EXPECT_TRUE(wizard.dialog.isVisible()) << run.Printed();

    wizard.next->setEnabled(true);
    ASSERT_TRUE(run.WaitUntilFinished()) << "the script did not finish: " << run.Printed();
    EXPECT_TRUE(*run.finished);
    EXPECT_EQ(wizard.dialog.result(), QDialog::Accepted);
    EXPECT_EQ(run.printed, QStringList{QStringLiteral("box: 系统提示: 导入了2行")});
}

TEST(HostScript, AControlThatStaysDisabledFailsTheScriptLoudly) {
    TBusyWizard wizard;
    TPressNextScript run(300);
    ASSERT_TRUE(run.WaitUntilFinished()) << "the script did not give up";
    EXPECT_FALSE(*run.finished);
    EXPECT_EQ(run.printed,
              QStringList{QStringLiteral(
                  "script: step not taken within 300 ms: btnNext (disabled in 导入向导)")});
    EXPECT_TRUE(wizard.dialog.isVisible());
}

// A window whose pick button runs a picker dialog in its own loop and clears the name box once
// the picker is closed, as the send window clears its receivers after a pick from the history.
// A step on the window must wait for that clearing.
TEST(HostScript, AStepWaitsUntilTheCodeAfterAClosedDialogHasRun) {
    QDialog window;
    auto* name = new QLineEdit(&window);
    name->setObjectName(QStringLiteral("edtName"));
    auto* pick = new QPushButton(&window);
    pick->setObjectName(QStringLiteral("btnPick"));
    auto* done = new QPushButton(&window);
    done->setObjectName(QStringLiteral("btnDone"));
    QObject::connect(pick, &QPushButton::clicked, &window, [&window, name] {
        QDialog picker(&window);
        auto* ok = new QPushButton(&picker);
        ok->setObjectName(QStringLiteral("btnOK"));
        QObject::connect(ok, &QPushButton::clicked, &picker, &QDialog::accept);
        picker.exec();
        name->clear();
    });
    QString sent;
    QObject::connect(done, &QPushButton::clicked, &window, [&] {
        sent = name->text();
        window.accept();
    });
    window.open();
    // Every pass of the event loop outlasts the script's tick, as on a loaded machine: the tick
    // then comes in the same pass as the click that closes the picker.
    QTimer slowPasses;
    QObject::connect(&slowPasses, &QTimer::timeout, [] { QThread::msleep(60); });
    slowPasses.start(0);

    QList<THostScriptStep> steps;
    for (const QString& step :
         {QStringLiteral("press:btnPick"), QStringLiteral("press:btnOK"),
          QStringLiteral("fill:edtName=13900000001"), QStringLiteral("press:btnDone")})
        steps << *ParseHostScriptStep(step);
    QStringList printed;
    std::optional<bool> finished;
    THostScript script(steps, true, [&printed](const QString& line) { printed << line; });
    script.OnFinished([&finished](bool ok) { finished = ok; }, 10'000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.has_value(); }, 20'000))
        << "the script did not finish: " << printed.join(u'\n').toStdString();
    slowPasses.stop();
    EXPECT_TRUE(*finished) << printed.join(u'\n').toStdString();
    EXPECT_EQ(sent, QStringLiteral("13900000001"))
        << "the name was typed before the picker's caller cleared it";
}

}  // namespace
}  // namespace yb
