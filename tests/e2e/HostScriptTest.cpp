// The host's scripted input against dialogs that are busy: a step waits for its control, and
// only message boxes are closed while steps remain.

#include "host/ybHostScript.h"

#include <QDeadlineTimer>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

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

}  // namespace
}  // namespace yb
