#pragma once

// What the account-dialog tests share: the real stand-in server on its demo data with the
// administrator or the demo operator signed in through the relay, isolated settings,
// recorded boxes, and a hook that acts inside a dialog while it is shown.

#include "client/SignInTestSupport.h"
#include "client/service/uSmsCom.h"
#include "client/shell/ybCommands.h"
#include "platform/ui/Grids.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"
#include "support/ServerProcess.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace yb::test {

inline const QString kDemoAccount = QStringLiteral("13800138000");
inline const QString kDemoAdminPassword = QStringLiteral("demo123");
inline const QString kDemoOperator = QStringLiteral("13800138001");
inline const QString kDemoOperatorPassword = QStringLiteral("oper123");

// A named control of a window.
template <class T>
T& Control(QWidget& window, const char* name) {
    T* control = window.findChild<T*>(QString::fromLatin1(name));
    if (!control) throw std::runtime_error(std::string("no control ") + name);
    return *control;
}

inline QLineEdit& Edit(QWidget& window, const char* name) {
    return Control<QLineEdit>(window, name);
}
inline void Click(QWidget& window, const char* name) {
    Control<QAbstractButton>(window, name).click();
}
inline void SetText(QWidget& window, const char* name, const QString& text) {
    Edit(window, name).setText(text);
}

// The cells of a grid row and of a grid column.
inline QStringList Row(const TStringGridModel& grid, int row) {
    QStringList cells;
    for (int col = 0; col < grid.ColCount(); ++col)
        cells << grid.Cells(col, row);
    return cells;
}
inline QStringList Column(const TStringGridModel& grid, int col) {
    QStringList cells;
    for (int row = 0; row < grid.RowCount(); ++row)
        cells << grid.Cells(col, row);
    return cells;
}
// The cells whose text is wider than their column ("col,row text"), as the grid draws them.
inline QStringList CutTexts(const TStringGrid& grid) {
    const TStringGridModel& model = grid.Model();
    const int margin =
        2 * (grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1);
    QStringList cut;
    for (int row = 0; row < model.RowCount(); ++row)
        for (int col = 0; col < model.ColCount(); ++col) {
            const QString text = model.Cells(col, row);
            if (grid.fontMetrics().horizontalAdvance(text) + margin > model.ColWidth(col))
                cut << QStringLiteral("%1,%2 %3").arg(col).arg(row).arg(text);
        }
    return cut;
}

// Types the characters into the control one key at a time (Enter as "\r").
inline void Type(QWidget& control, const QString& text) {
    for (const QChar c : text) {
        const int key = c == u'\r' ? Qt::Key_Return : 0;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, c == u'\r' ? QString() : QString(c));
        QApplication::sendEvent(&control, &press);
    }
}

class AccountServerTest : public ::testing::Test {
protected:
    AccountServerTest() : server_(ServerProcessOptions{.Demo = true}) {
        CreateROClient().GetService(server_.Host(), server_.Port());
        GetClientAppInfo() = TybClientAppInfo();
        GetClientAppInfo().FServerHost = server_.Host();
        Windows() = TybWindows();
    }
    ~AccountServerTest() override {
        Windows() = TybWindows();
        GetClientAppInfo() = TybClientAppInfo();
    }

    // The sign-in's relay calls, without its dialog.
    static void SignIn(const QString& mobile, const QString& password) {
        SignInThroughRelay(mobile, password);
    }
    static void SignInAdmin() { SignIn(kDemoAccount, kDemoAdminPassword); }
    static void SignInOperator() { SignIn(kDemoOperator, kDemoOperatorPassword); }

    // Runs the action inside each dialog of type Form as it is shown (others are left to
    // close); the dialog is rejected afterwards when the action leaves it open.
    template <class Form>
    static ScopedModalHook Acting(std::function<void(Form&)> action) {
        return ScopedModalHook([action = std::move(action)](QDialog& dialog) {
            if (auto* form = dynamic_cast<Form*>(&dialog)) action(*form);
        });
    }

    QJsonArray Outbox() { return server_.Control(QStringLiteral("outbox"))[u"messages"].toArray(); }
    int Calls(const char* method) { return server_.CallCount(QString::fromLatin1(method)); }
    QStringList BoxTexts() const {
        QStringList texts;
        for (const TMessageBoxRequest& request : boxes_.Requests())
            texts.append(request.Text);
        return texts;
    }
    QJsonObject Demo() { return server_.Control(QStringLiteral("seed-demo")); }

    ScopedSettingsRoot settings_;
    ServerProcess server_;
    TRecordedMessageBoxes boxes_;
};

}  // namespace yb::test
