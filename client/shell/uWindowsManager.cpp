/*
 * Tracks the application's top-level forms and hands selected child widgets to adapter objects.
 * TWindowsManager holds one container per registered form. Each TWincontrolContainer watches its
 * control's child events, creates an adapter for each direct child whose class name has a
 * registered factory, and nests a container for each child that already has children. SetActive
 * switches every adapter on or off, registers the windows and dialogs on screen, and registers
 * again whenever the focus window changes. TMessageManager runs its registered idle procedures
 * ahead of the idle handler it replaced, and puts that handler back when destroyed.
 */
#include "client/shell/uWindowsManager.h"

#include "platform/ui/ExceptionGuard.h"
#include "platform/win/SysUtils.h"

#include <QApplication>
#include <QChildEvent>
#include <QGuiApplication>
#include <QWindow>

#include <algorithm>

namespace yb {

// ---- TMessageManager ----

TMessageManager::TMessageManager() : savedIdle_(Application().OnIdle()) {
    // The replaced handler kept in savedIdle_ is still called at the end of appIdle, so this one
    // adds to it rather than hiding it.
    Application().SetOnIdle([this](TApplication& sender, bool& done) { appIdle(sender, done); });
}

TMessageManager::~TMessageManager() {
    // Marked removed as well as dropped, because shared copies may still sit in an appIdle
    // snapshot.
    for (const auto& registration : registrations_)
        registration->Removed = true;
    registrations_.clear();
    Application().SetOnIdle(std::move(savedIdle_));
}

void TMessageManager::AddIdleProc(TIdleProc proc, void* data) {
    // Duplicates are allowed: the same proc and data added twice run twice, and each
    // RemoveIdleProc takes away one of them.
    registrations_.push_back(std::make_shared<TIdleRegistration>(TIdleRegistration{proc, data}));
}

void TMessageManager::RemoveIdleProc(TIdleProc proc, void* data) {
    // Only the first match is removed.
    const auto it = std::find_if(registrations_.begin(), registrations_.end(),
                                 [&](const auto& r) { return r->Proc == proc && r->Data == data; });
    if (it == registrations_.end()) return;
    (*it)->Removed = true;
    registrations_.erase(it);
}

bool TMessageManager::MainWindowHook(QObject* /*window*/, QEvent* /*event*/) {
    // Always false, so the main window's events pass on unhandled.
    return false;
}

void TMessageManager::appIdle(TApplication& sender, bool& done) {
    // A procedure may add or remove registrations while the chain runs: the walk goes over
    // the list as it was, and skips what was removed before its turn.
    const auto snapshot = registrations_;
    for (const auto& registration : snapshot) {
        if (!registration->Removed) registration->Proc(registration->Data);
    }
    // The replaced handler runs last, with the same done flag.
    if (savedIdle_) savedIdle_(sender, done);
}

// ---- TWincontrolContainer ----

TWincontrolContainer::TWincontrolContainer(TWindowsManager& manager, QWidget* control,
                                           TWincontrolContainer* parentContainer)
    : manager_(manager),
      control_(control),
      key_(control),
      parentContainer_(parentContainer),
      isForm_(control->isWindow()) {
    // The filter is installed before the scan, so a child added afterwards arrives as ChildAdded
    // instead of being missed.
    control->installEventFilter(this);
    connect(control, &QObject::destroyed, this, Guarded([this] { controlDestroyed(); }));
    const auto children = control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children)
        addControl(child);
}

TWincontrolContainer::~TWincontrolContainer() {
    // The control may already be gone by now.
    if (control_) control_->removeEventFilter(this);
}

TControlAdapter* TWincontrolContainer::AdapterOf(const QWidget* child) const {
    for (const auto& entry : adapters_) {
        if (entry.Child == child) return entry.Adapter.get();
    }
    return nullptr;
}

TWincontrolContainer* TWincontrolContainer::ContainerOf(const QWidget* child) const {
    for (const auto& container : containers_) {
        if (container->Key() == child) return container.get();
    }
    return nullptr;
}

void TWincontrolContainer::ActivateAdapters(bool active) {
    for (const auto& entry : adapters_)
        entry.Adapter->Activate(active);
    for (const auto& container : containers_)
        container->ActivateAdapters(active);
}

void TWincontrolContainer::addControl(QWidget* child) {
    // A child that is already tracked is skipped, so it never gets a second adapter or container.
    if (AdapterOf(child) || ContainerOf(child)) return;
    const QString className = QString::fromLatin1(child->metaObject()->className());
    // Lookup uses the exact meta-object class name, so a subclass needs its own registration.
    if (const TControlAdapterClass* adapterClass = manager_.FindAdapterClass(className)) {
        // A factory may return null to decline the widget.
        if (auto adapter = (*adapterClass)(child)) {
            // A new adapter joins the manager's current state.
            if (manager_.Active()) adapter->Activate(true);
            adapters_.push_back({child, std::move(adapter)});
        }
    }
    // A nested container is made only for a child that already has children at this point.
    if (!child->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
        containers_.push_back(std::make_unique<TWincontrolContainer>(manager_, child, this));
}

void TWincontrolContainer::removeControl(const QObject* child) {
    const auto adapter =
        std::find_if(adapters_.begin(), adapters_.end(),
                     [&](const TChildAdapter& entry) { return entry.Child == child; });
    if (adapter != adapters_.end()) {
        // Switched off before the adapter is freed.
        if (manager_.Active()) adapter->Adapter->Activate(false);
        adapters_.erase(adapter);
    }
    // Freeing the nested container gives its control back its own handling.
    std::erase_if(containers_, [&](const auto& container) { return container->Key() == child; });
}

bool TWincontrolContainer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != control_) return false;
    RunGuarded([&] {
        switch (event->type()) {
            case QEvent::ChildAdded:
                // ChildAdded also reports objects that are not widgets; those are ignored.
                if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                    addControl(child);
                break;
            case QEvent::ChildRemoved:
                removeControl(static_cast<QChildEvent*>(event)->child());
                break;
            case QEvent::ParentChange:
                // Reparenting can make the control a window or stop it being one; controlDestroyed
                // reads this flag.
                isForm_ = control_->isWindow();
                break;
            default:
                break;
        }
    });
    // Always false, so the control still receives every event.
    return false;
}

void TWincontrolContainer::controlDestroyed() {
    // A nested container is freed by its parent's removeControl on ChildRemoved; only a top
    // container unregisters itself.
    if (parentContainer_) return;
    // A top container always wraps a form.
    if (!isForm_) throw Exception(QStringLiteral("程序内部错误，WinControl的Parent为nil！"));
    // Frees this container: nothing may touch it afterwards.
    manager_.UnregisterForm(key_);
}

// ---- TWindowsManager ----

class TWindowsManager::TMainWindowHook : public QObject {
public:
    explicit TMainWindowHook(TMessageManager& messages) : messages_(messages) {}

    void Hook(QWidget* window) {
        // window_ is a QPointer and becomes null if the window is deleted, so removeEventFilter is
        // never called on a freed widget.
        if (window == window_) return;
        if (window_) window_->removeEventFilter(this);
        window_ = window;
        if (window_) window_->installEventFilter(this);
    }
    ~TMainWindowHook() override { Hook(nullptr); }
    TMainWindowHook(const TMainWindowHook&) = delete;
    TMainWindowHook& operator=(const TMainWindowHook&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        bool handled = false;
        // An exception in the hook is handled by the guard, and the event then counts as
        // unhandled.
        RunGuarded([&] { handled = messages_.MainWindowHook(watched, event); });
        return handled;
    }

private:
    TMessageManager& messages_;
    QPointer<QWidget> window_;
};

TWindowsManager::TWindowsManager() : messageManager_(std::make_unique<TMessageManager>()) {}

TWindowsManager::~TWindowsManager() {
    // Turned off first, so every adapter gets Activate(false) while its containers still exist.
    if (active_) SetActive(false);
    containers_.clear();
    mainWindowHook_.reset();
    // Cut so that a later focus change can't call registerScreenForms on a freed manager.
    QObject::disconnect(activeFormChange_);
}

void TWindowsManager::SetActive(bool value) {
    // Setting the same value again does nothing.
    if (value == active_) return;
    active_ = value;
    if (value) {
        registerScreenForms();
        if (!mainWindowHook_) mainWindowHook_ = std::make_unique<TMainWindowHook>(*messageManager_);
        // Hooked again on each activation, since the application window may have changed.
        mainWindowHook_->Hook(Application().Window());
        // Connected once only; after deactivation it stays connected, so focus changes still
        // register forms, which then start inactive.
        if (!activeFormChange_) {
            if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
                activeFormChange_ = QObject::connect(app, &QGuiApplication::focusWindowChanged,
                                                     Guarded([this] { registerScreenForms(); }));
            }
        }
    }
    for (const auto& container : containers_)
        container->ActivateAdapters(value);
}

void TWindowsManager::registerScreenForms() {
    // Only a widget application has top-level widgets to scan.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        const Qt::WindowType type = window->windowType();
        // Only plain windows and dialogs are taken; popups, tool windows and other types are
        // skipped.
        if (type == Qt::Window || type == Qt::Dialog) RegisterForm(window);
    }
}

void TWindowsManager::RegisterAdapterClass(const QString& className,
                                           const TControlAdapterClass& adapterClass) {
    // Inserting replaces an earlier factory for the same class name.
    adapterClasses_.insert(className, adapterClass);
}

const TControlAdapterClass* TWindowsManager::FindAdapterClass(const QString& className) const {
    const auto it = adapterClasses_.constFind(className);
    // Points into the hash, so it stays valid only until the next RegisterAdapterClass.
    return it == adapterClasses_.constEnd() ? nullptr : &*it;
}

void TWindowsManager::RegisterForm(QWidget* form) {
    // Ignoring null and already registered forms is what lets registerScreenForms run on every
    // focus change.
    if (!form || IsFormRegistered(form)) return;
    containers_.push_back(std::make_unique<TWincontrolContainer>(*this, form, nullptr));
    if (active_) containers_.back()->ActivateAdapters(true);
}

void TWindowsManager::UnregisterForm(const QObject* form) {
    // Destroys the matching container; when called from controlDestroyed, that container is the
    // caller itself.
    std::erase_if(containers_, [&](const auto& container) { return container->Key() == form; });
}

bool TWindowsManager::IsFormRegistered(const QObject* form) const {
    return ContainerOfForm(form) != nullptr;
}

TWincontrolContainer* TWindowsManager::ContainerOfForm(const QObject* form) const {
    for (const auto& container : containers_) {
        if (container->Key() == form) return container.get();
    }
    return nullptr;
}

TWindowsManager& GetWindowsManager() {
    // The application object is made first so that it outlives the manager, which gives
    // the idle handler back when the library unloads.
    static TApplication& application = Application();
    // Function-local statics are destroyed in reverse order of construction, so the manager goes
    // before the application.
    static const auto manager = std::make_unique<TWindowsManager>();
    static_cast<void>(application);
    return *manager;
}

}  // namespace yb
