#pragma once

#include "platform/ui/ExceptionGuard.h"

#include <QDialog>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace yb {

// The form kit of the newer windows.
//
// Writing a window:
//   class TfmWallet : public TYbExceptionForm {
//   public:
//       explicit TfmWallet(QWidget* parent = nullptr) : TYbExceptionForm(parent) {
//           setWindowTitle(u"短信钱包"_s);
//           btnAdd = Named(new QPushButton(u"添加"_s, this), u"btnAdd");
//           ConnectGuarded(btnAdd, &QPushButton::clicked, this, &TfmWallet::btnAddClick);
//       }
//   private:
//       void btnAddClick() { if (...) throw EYbException(u"金额不能为空！"_s); }
//       QPushButton* btnAdd;
//   };
// Handlers may raise: EYbException shows its text in a "提示" box and the window goes on,
// the silent abort shows nothing, anything else goes to the exception hook. Event overrides
// put their body in RunGuarded([&] { ... }) (the form's own guard only catches what one
// forgets, after it has unwound through Qt). Dialogs run through ExecModal.
//
// A tab page derives from TChildTabForm, sets its design size with resize() in its
// constructor (the tab dialog fits itself to it), and registers tab events in SetTabForm:
//   void SetTabForm(ITabForm* tabForm) override {
//       TChildTabForm::SetTabForm(tabForm);
//       tabForm->RegisterNotifyEvent(this, [this](QWidget* form) { TabShown(form); }, tnShown);
//   }

class ITabForm;

// The interface every tab page supports.
class IForm {
public:
    virtual void SetTabForm(ITabForm* tabForm) = 0;

protected:
    ~IForm() = default;
};

// Kinds of tab notifications.
enum TTabNotifyKind : int { tnShown = 0, tnHidden = 1 };

// Called with the page that was shown or hidden.
using TTabNotifyEvent = std::function<void(QWidget* form)>;

// The tab dialog as its pages see it. The dialog owns its pages, so pages only refer to it.
class ITabForm {
public:
    virtual void Close() = 0;
    virtual bool GetAutoFitChildSize() const = 0;
    virtual void NextTab() = 0;
    virtual void RegisterNotifyEvent(IForm* page, TTabNotifyEvent handler, int kind) = 0;
    virtual void SetAutoFitChildSize(bool value) = 0;

protected:
    ~ITabForm() = default;
};

// A settings page that a configuration dialog asks to save.
class IConfigForm {
public:
    virtual void SaveConfig() = 0;

protected:
    ~IConfigForm() = default;
};

// Gives a control its name (the name tests and the code look it up by) and returns it.
template <class W>
W* Named(W* control, QStringView name) {
    control->setObjectName(name.toString());
    return control;
}

// Connects a control's signal to a handler method that runs under the guard. The handler
// takes the signal's leading arguments, or none.
template <class Sender, class Signal, class Receiver, class Handler>
QMetaObject::Connection ConnectGuarded(Sender* sender, Signal signal, Receiver* receiver,
                                       Handler handler) {
    return QObject::connect(
        sender, signal, receiver,
        Guarded([receiver, handler](auto&&... args) -> decltype(static_cast<void>(std::invoke(
                                                        handler, receiver,
                                                        std::forward<decltype(args)>(args)...))) {
            std::invoke(handler, receiver, std::forward<decltype(args)>(args)...);
        }));
}

// The base of the newer windows: font "宋体" 9 pt (an installed Chinese font stands in
// where it is missing), and whatever escapes its event handling goes to the guard, which
// shows an EYbException in a "提示" box. Its buttons and memos take keys as UseDialogKeys says.
class TYbExceptionForm : public QDialog {
public:
    explicit TYbExceptionForm(QWidget* parent = nullptr);

protected:
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    // For a plain window with no cancel button: Escape leaves it open (it would lose what the
    // user typed, and its grids clear their selection with it).
    void KeepOpenOnEscape() { escapeCloses_ = false; }

private:
    bool escapeCloses_ = true;
};

// A page of a tab dialog.
class TChildTabForm : public TYbExceptionForm, public IForm {
public:
    explicit TChildTabForm(QWidget* parent = nullptr);

    // Pages that register tab events override it, call this one, then RegisterNotifyEvent.
    void SetTabForm(ITabForm* tabForm) override;
    ITabForm* TabForm() const { return tabForm_; }

private:
    ITabForm* tabForm_ = nullptr;
};

// Stands in for a class reference of a page: makes a new page without owner.
using TChildTabFormClass = std::function<std::unique_ptr<QWidget>()>;

template <class Page>
TChildTabFormClass PageClass() {
    return [] { return std::make_unique<Page>(); };
}

// Registers the "提示" box for EYbException with the guard (once; kit forms do it when
// they are created).
void InstallYbExceptionHandler();

}  // namespace yb
