#pragma once

// What the tests of the sign-in, the query-database dialogs and the commands share: the
// process's relay client pointed at a scripted service over loopback HTTP, a fresh session
// and window table, isolated settings, recorded boxes, and a modal hook that acts inside
// each dialog by a script.

#include "client/service/uSmsCom.h"
#include "client/shell/ybCommands.h"
#include "platform/data/DBClient.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalHook.h"
#include "support/TestSupport.h"
#include "tests/client/service/EchoRelay.h"

#include <QAbstractButton>
#include <QDialog>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <mutex>

namespace yb::test {

// Answers each relay method from its own script; a method without one answers its empty
// values. Records every call with the values the server got.
class TScriptedRelay {
public:
    using Script = std::function<QVariantMap(const QVariantMap& received)>;

    TScriptedRelay() {
        relay_.service.Action = [this] {
            const std::lock_guard lock(mutex_);
            const QByteArray method = relay_.service.LastMethod;
            calls_.append({method, relay_.service.Received});
            if (OnCall) OnCall(method);
            const Script script = scripts_.value(method);
            relay_.service.Replies = script ? script(relay_.service.Received) : QVariantMap();
        };
    }

    void On(const QByteArray& method, QVariantMap replies) {
        scripts_[method] = [replies](const QVariantMap&) { return replies; };
    }
    void On(const QByteArray& method, Script script) { scripts_[method] = std::move(script); }

    // Methods called, in order.
    QList<QByteArray> Methods() const {
        const std::lock_guard lock(mutex_);
        QList<QByteArray> methods;
        for (const auto& call : calls_)
            methods.append(call.first);
        return methods;
    }
    int Count(const QByteArray& method) const { return static_cast<int>(Methods().count(method)); }
    // The values the last call of the method got.
    QVariantMap Received(const QByteArray& method) const {
        const std::lock_guard lock(mutex_);
        for (auto it = calls_.crbegin(); it != calls_.crend(); ++it)
            if (it->first == method) return it->second;
        return {};
    }

    // Runs (on the server's thread, while the caller waits) at every call.
    std::function<void(const QByteArray& method)> OnCall;

private:
    TEchoRelay relay_;
    mutable std::mutex mutex_;
    QHash<QByteArray, Script> scripts_;
    QList<std::pair<QByteArray, QVariantMap>> calls_;
};

// A packet of text columns with these rows.
inline QByteArray TextPacket(const QStringList& fields, const QList<QStringList>& rows) {
    TClientDataSet ds;
    for (const QString& field : fields)
        ds.AddField({field, ftString, 50});
    ds.CreateDataSet();
    for (const QStringList& row : rows) {
        ds.Append();
        for (int i = 0; i < fields.size(); ++i)
            ds.FieldByName(fields[i]).SetAsString(row.value(i));
        ds.Post();
    }
    return ds.Data().toByteArray();
}

// A packet of one row and one integer column.
inline QByteArray OneValuePacket(int value) {
    TClientDataSet ds;
    ds.AddField({QStringLiteral("Value"), ftInteger});
    ds.CreateDataSet();
    ds.Append();
    ds.Field(0).SetAsInteger(value);
    ds.Post();
    return ds.Data().toByteArray();
}

// Acts inside each modal dialog in turn: the next step of the script runs with the dialog,
// whose title is recorded. A dialog without a step is left open (and rejected by the hook).
class TDialogScript {
public:
    using Step = std::function<void(QDialog&)>;

    TDialogScript()
        : hook_([this](QDialog& dialog) {
              Titles.append(dialog.windowTitle());
              if (steps_.empty()) return;
              const Step step = steps_.front();
              steps_.pop_front();
              step(dialog);
          }) {}

    void Then(Step step) { steps_.push_back(std::move(step)); }
    QStringList Titles;

private:
    std::deque<Step> steps_;
    ScopedModalHook hook_;
};

// What a window shows: its caption, the text of each named control (a button's or label's
// text, a group's title; "" for other controls), and every label and group title, named or not.
struct TShownTexts {
    QString Caption;
    QHash<QString, QString> Named;
    QStringList Labels;
};

inline TShownTexts ShownTexts(const QWidget& window) {
    TShownTexts shown{window.windowTitle(), {}, {}};
    for (const QWidget* child : window.findChildren<QWidget*>()) {
        QString text;
        if (const auto* button = qobject_cast<const QAbstractButton*>(child)) {
            text = button->text();
        } else if (const auto* label = qobject_cast<const QLabel*>(child)) {
            text = label->text();
            shown.Labels.append(text);
        } else if (const auto* group = qobject_cast<const QGroupBox*>(child)) {
            text = group->title();
            shown.Labels.append(text);
        }
        if (!child->objectName().isEmpty() && !child->objectName().startsWith(u"qt_"))
            shown.Named.insert(child->objectName(), text);
    }
    return shown;
}

// The session reset to a fresh one aimed at the relay, the window table emptied.
class ShellTest : public ::testing::Test {
protected:
    // The administrator flag without relay calls.
    class TAdminCalls : public IybSessionCalls {
    public:
        explicit TAdminCalls(bool* isAdmin) : isAdmin_(isAdmin) {}
        QString GetOperatorId() override { return QStringLiteral("7"); }
        bool OperatorIsAdmin(const QString&) override { return *isAdmin_; }

    private:
        bool* isAdmin_;
    };

    ShellTest() {
        GetClientAppInfo() = TybClientAppInfo(std::make_shared<TAdminCalls>(&IsAdmin));
        GetClientAppInfo().FServerHost = QStringLiteral("127.0.0.1");
        Windows() = TybWindows();
    }
    ~ShellTest() override {
        GetClientAppInfo() = TybClientAppInfo();
        Windows() = TybWindows();
    }

    // A signed-in operator as the sign-in leaves it.
    static void SignIn() {
        TybClientAppInfo& info = GetClientAppInfo();
        info.FSmsAccount = QStringLiteral("13800138000");
        info.FSmsPassword = QStringLiteral("demo123");
        info.SetOperatorAccount(QStringLiteral("op1"));
        info.FOperatorPassword = QStringLiteral("oper123");
    }

    QStringList BoxTexts() const {
        QStringList texts;
        for (const TMessageBoxRequest& request : boxes_.Requests())
            texts.append(request.Text);
        return texts;
    }

    bool IsAdmin = false;
    ScopedSettingsRoot settings_;
    TRecordedMessageBoxes boxes_;
    TScriptedRelay relay_;
};

}  // namespace yb::test
