#pragma once

// The process-wide windows manager. Its live part is the idle chain: procedures registered
// here run each time the application goes idle, before the application's earlier idle
// handler. It also holds the machinery that wraps forms and their controls with adapters
// looked up by class name; nothing in the library switches it on.

#include "platform/ui/Application.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace yb {

// An idle procedure and the data it is called with; a registration is the pair.
using TIdleProc = void (*)(void* data);

class TMessageManager {
public:
    // Saves the application's idle handler and puts its own in its place.
    TMessageManager();
    // Frees the registrations and puts the saved idle handler back.
    virtual ~TMessageManager();
    TMessageManager(const TMessageManager&) = delete;
    TMessageManager& operator=(const TMessageManager&) = delete;

    // Appends a registration.
    void AddIdleProc(TIdleProc proc, void* data);
    // Deletes the first registration equal in both procedure and data.
    void RemoveIdleProc(TIdleProc proc, void* data);

    // Sees the main window's messages while the manager is active; handles none of them.
    virtual bool MainWindowHook(QObject* window, QEvent* event);

private:
    struct TIdleRegistration {
        TIdleProc Proc = nullptr;
        void* Data = nullptr;
        bool Removed = false;
    };

    void appIdle(TApplication& sender, bool& done);

    std::vector<std::shared_ptr<TIdleRegistration>> registrations_;
    TIdleEvent savedIdle_;
};

// Wraps one control of a wrapped form while the manager is active.
class TControlAdapter {
public:
    explicit TControlAdapter(QWidget* control) : control_(control) {}
    virtual ~TControlAdapter() = default;
    TControlAdapter(const TControlAdapter&) = delete;
    TControlAdapter& operator=(const TControlAdapter&) = delete;

    QWidget* Control() const { return control_.data(); }
    virtual void Activate(bool active) = 0;

private:
    QPointer<QWidget> control_;
};

// Creates the adapter of a control; registered under a control class name.
using TControlAdapterClass = std::function<std::unique_ptr<TControlAdapter>(QWidget* control)>;

class TWindowsManager;

// Watches one windowed control: the adapters of its children and nested containers for the
// children that hold controls themselves. Inserting or removing a child (setting its
// parent) adds or drops its adapter and container.
class TWincontrolContainer : public QObject {
public:
    TWincontrolContainer(TWindowsManager& manager, QWidget* control,
                         TWincontrolContainer* parentContainer);
    ~TWincontrolContainer() override;
    TWincontrolContainer(const TWincontrolContainer&) = delete;
    TWincontrolContainer& operator=(const TWincontrolContainer&) = delete;

    QWidget* Control() const { return control_.data(); }
    // The control's address, still comparable while the control is being destroyed.
    const QObject* Key() const { return key_; }
    // The adapter of a direct child, or none.
    TControlAdapter* AdapterOf(const QWidget* child) const;
    // The nested container of a direct child, or none.
    TWincontrolContainer* ContainerOf(const QWidget* child) const;
    // Activates or deactivates the adapters here and in the nested containers.
    void ActivateAdapters(bool active);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TChildAdapter {
        const QObject* Child = nullptr;
        std::unique_ptr<TControlAdapter> Adapter;
    };

    void addControl(QWidget* child);
    void removeControl(const QObject* child);
    void controlDestroyed();

    TWindowsManager& manager_;
    QPointer<QWidget> control_;
    const QObject* key_;
    TWincontrolContainer* parentContainer_;
    bool isForm_ = false;
    std::vector<TChildAdapter> adapters_;
    std::vector<std::unique_ptr<TWincontrolContainer>> containers_;
};

class TWindowsManager {
public:
    TWindowsManager();
    // Switches off when active and frees adapters, containers and forms; the message
    // manager gives the idle handler back.
    ~TWindowsManager();
    TWindowsManager(const TWindowsManager&) = delete;
    TWindowsManager& operator=(const TWindowsManager&) = delete;

    void AddIdleProc(TIdleProc proc, void* data) { messageManager_->AddIdleProc(proc, data); }
    void RemoveIdleProc(TIdleProc proc, void* data) { messageManager_->RemoveIdleProc(proc, data); }

    bool Active() const { return active_; }
    // On a change: wraps every form of the screen, hooks the main window, wraps forms again
    // whenever the active window changes, then activates or deactivates every adapter.
    void SetActive(bool value);

    // The adapter registry, by control class name.
    void RegisterAdapterClass(const QString& className, const TControlAdapterClass& adapterClass);
    const TControlAdapterClass* FindAdapterClass(const QString& className) const;

    // Wraps a form once.
    void RegisterForm(QWidget* form);
    void UnregisterForm(const QObject* form);
    bool IsFormRegistered(const QObject* form) const;
    int FormCount() const { return static_cast<int>(containers_.size()); }
    TWincontrolContainer* ContainerOfForm(const QObject* form) const;

private:
    class TMainWindowHook;

    void registerScreenForms();

    bool active_ = false;
    QHash<QString, TControlAdapterClass> adapterClasses_;
    std::vector<std::unique_ptr<TWincontrolContainer>> containers_;
    std::unique_ptr<TMainWindowHook> mainWindowHook_;
    QMetaObject::Connection activeFormChange_;
    std::unique_ptr<TMessageManager> messageManager_;
};

// The one manager, created on first use and freed when the library unloads.
TWindowsManager& GetWindowsManager();

}  // namespace yb
