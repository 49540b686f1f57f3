/*
 * Runs a dialog with a tab strip above a page area, where each tab owns a TFormInfo that creates
 * its page on first show from a factory. The TFormInfo keeps the page, its IForm, its designed
 * size and its shown and hidden handlers. ShowTab creates and places the page, shows it, hides the
 * previous one, optionally fits the dialog to it, and then notifies every tab's handlers. Code
 * changes to the strip go through selectTab with signals blocked, so only user clicks reach
 * tbcTabChange. currentInfo_ points at the tab whose page is shown.
 */
#include "client/shell/fuTabs.h"

#include "client/service/uSkinData.h"
#include "platform/ui/ClassicControls.h"
#include "platform/ui/Screen.h"
#include "platform/win/SysUtils.h"

#include <algorithm>

#include <QGridLayout>
#include <QSignalBlocker>
#include <QTabBar>
#include <QVBoxLayout>

namespace yb {

namespace {

// Space that the dialog adds around a page it fits itself to.
constexpr int kFitWidthWithStrip = 30;
constexpr int kFitHeightWithStrip = 40;
constexpr int kFitWidthWithoutStrip = 10;
constexpr int kFitHeightWithoutStrip = 20;

// With no margins or spacing, a page placed in the grid fills its owner exactly.
QGridLayout* newGrid(QWidget* owner) {
    auto* grid = new QGridLayout(owner);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    return grid;
}

}  // namespace

TFormInfo::TFormInfo(TChildTabFormClass formClass, TFormCreatedEvent onCreated)
    : formClass_(std::move(formClass)), onCreated_(std::move(onCreated)) {}

TFormInfo::~TFormInfo() = default;

void TFormInfo::CreateForm() {
    // An empty factory yields no page, which fails the IForm check below and throws.
    std::unique_ptr<QWidget> page = formClass_ ? formClass_() : nullptr;
    IForm* intf = dynamic_cast<IForm*>(page.get());
    if (intf == nullptr) {
        throw Exception(QStringLiteral("内部错误，调用了不存在IForm接口的Form!"));
    }
    // The designed size is recorded before the page enters a layout; FitToPage later sizes the
    // dialog from it.
    height_ = page->height();
    width_ = page->width();
    form_ = std::move(page);
    formIntf_ = intf;
    // The callback receives the new page before ShowTab sets its tab form and parent.
    if (onCreated_) onCreated_(form_.get());
}

const TTabNotifyEvent& TFormInfo::GetNotifyEvent(int kind) const {
    YB_ASSERT(kind == tnShown || kind == tnHidden);
    // The kind is used directly as the array index, so only tnShown and tnHidden are valid.
    return notifyEvents_[static_cast<std::size_t>(kind)];
}

void TFormInfo::SetNotifyEvent(int kind, TTabNotifyEvent handler) {
    YB_ASSERT(kind == tnShown || kind == tnHidden);
    notifyEvents_[static_cast<std::size_t>(kind)] = std::move(handler);
}

TfmTabs::TfmTabs(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("fmTabs"));
    setWindowTitle(QStringLiteral("fmTabs"));
    formLayout_ = newGrid(this);
    tbcTab = Named(new QWidget(this), u"tbcTab");
    auto* tabLayout = new QVBoxLayout(tbcTab);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->setSpacing(0);
    tabBar_ = new QTabBar(tbcTab);
    tabLayout->addWidget(tabBar_);
    pageArea_ = new QWidget(tbcTab);
    // No pointer to this grid is kept; ShowTab reaches it later through pageArea_->layout().
    newGrid(pageArea_);
    tabLayout->addWidget(pageArea_, 1);
    formLayout_->addWidget(tbcTab, 0, 0);
    ConnectGuarded(tabBar_, &QTabBar::currentChanged, this, &TfmTabs::tbcTabChange);
}

TfmTabs::~TfmTabs() {
    // Clears all tabs with the strip's signals blocked, so the teardown cannot call ShowTab.
    FormDestroy();
}

bool TfmTabs::event(QEvent* e) {
    if (e->type() == QEvent::Polish) UseClassicControls(*this);
    return QDialog::event(e);
}

TFormInfoClass TfmTabs::GetFormInfoClass() const {
    return [](TChildTabFormClass formClass, TFormCreatedEvent onCreated) {
        return std::make_unique<TFormInfo>(std::move(formClass), std::move(onCreated));
    };
}

void TfmTabs::AddTab(const QString& caption, TChildTabFormClass formClass,
                     TFormCreatedEvent onCreated) {
    infos_.push_back(GetFormInfoClass()(std::move(formClass), std::move(onCreated)));
    {
        // Adding the first tab would make it current and emit currentChanged; blocking that signal
        // leaves the first show to the call below.
        const QSignalBlocker quiet(tabBar_);
        tabBar_->addTab(caption);
    }
    // Only the first tab's page is built at once; the pages of later tabs are built when first
    // shown.
    if (TabCount() == 1) ShowTab(0);
}

void TfmTabs::ShowTab(int index) {
    if (index < 0 || index >= TabCount()) {
        throw Exception(QStringLiteral("内部错误， 引用不存在的标签！"));
    }
    TFormInfo* info = infos_[static_cast<std::size_t>(index)].get();
    if (info->Form() == nullptr) {
        info->CreateForm();
        info->FormIntf()->SetTabForm(this);
        QWidget* page = info->Form();
        const bool onStrip = GetTabsVisible();
        // With the strip hidden, the page goes into the dialog's own grid at row 0, column 0, the
        // same cell as the strip.
        page->setParent(onStrip ? pageArea_ : this, Qt::Widget);
        auto* grid = onStrip ? static_cast<QGridLayout*>(pageArea_->layout()) : formLayout_;
        grid->addWidget(page, 0, 0);
        ApplySkin(*page);
    } else if (!info->Form()->isHidden() && index == tabBar_->currentIndex()) {
        return;
    }
    // The strip follows a tab shown from code, so that a click on the old tab still works.
    selectTab(index);
    info->Form()->show();
    TFormInfo* previous = currentInfo_;
    // Nothing is left behind when no page was shown before, when the same tab is being re-shown,
    // or when the previous page was never created.
    const bool leaving = previous != nullptr && previous != info && previous->Form() != nullptr;
    if (leaving) previous->Form()->hide();
    // Fitted once the old page is hidden, so that only the new page's minimum size counts.
    if (autoFitChildSize_) FitToPage(*info);
    // Handlers hear that the old page was hidden before they hear that the new page was shown.
    if (leaving) DoTabNotify(previous, tnHidden);
    currentInfo_ = info;
    DoTabNotify(info, tnShown);
}

void TfmTabs::FitToPage(const TFormInfo& info) {
    // Each layout between the page and the dialog takes its new minimum now, from the inside out;
    // left to the event loop, the hidden page's minimum would still hold the dialog.
    for (QWidget* holder = info.Form()->parentWidget(); holder != nullptr;
         holder = holder->parentWidget()) {
        if (holder->layout() != nullptr) holder->layout()->activate();
        if (holder == this) break;
    }
    const QSize fit =
        GetTabsVisible()
            ? QSize(info.Width() + kFitWidthWithStrip, info.Height() + kFitHeightWithStrip)
            : QSize(info.Width() + kFitWidthWithoutStrip, info.Height() + kFitHeightWithoutStrip);
    // The added space must not push the dialog, frame included, off the screen.
    ResizeWindow(*this, fit.boundedTo(RoomOnScreen(*this)));
}

void TfmTabs::DoTabNotify(const TFormInfo* info, int kind) {
    // Every tab's handler of this kind runs, not only the affected tab's, and each receives the
    // affected page.
    for (std::size_t i = 0; i < infos_.size(); ++i) {
        // A copy: the handler may register another one in its own slot.
        const TTabNotifyEvent handler = infos_[i]->GetNotifyEvent(kind);
        if (handler) handler(info->Form());
    }
}

void TfmTabs::SetTabsVisible(bool value) {
    tbcTab->setVisible(value);
}

bool TfmTabs::GetTabsVisible() const {
    // isHidden reports the explicit setting even before the dialog itself is shown, where
    // isVisible would be false.
    return !tbcTab->isHidden();
}

TFormInfo* TfmTabs::FindFormInfo(const IForm* page) const {
    if (page == nullptr) return nullptr;
    for (const auto& info : infos_) {
        if (info->FormIntf() == page) return info.get();
    }
    return nullptr;
}

TFormInfo* TfmTabs::GetFormInfo(int index) const {
    if (index < 0 || index >= TabCount()) return nullptr;
    return infos_[static_cast<std::size_t>(index)].get();
}

void TfmTabs::Close() {
    close();
}

void TfmTabs::NextTab() {
    if (TabCount() == 0) return;
    // Wraps around: with 3 tabs and tab 2 current, the next index is 0.
    const int index = (tabBar_->currentIndex() + 1) % TabCount();
    selectTab(index);
    ShowTab(index);
}

void TfmTabs::RegisterNotifyEvent(IForm* page, TTabNotifyEvent handler, int kind) {
    TFormInfo* info = FindFormInfo(page);
    // Only a page that belongs to one of this dialog's tabs can register a handler; a null page
    // also fails here.
    if (info == nullptr) throw Exception(QStringLiteral("内部错误：注册非Tab提醒事件！"));
    info->SetNotifyEvent(kind, std::move(handler));
}

void TfmTabs::tbcTabChange(int index) {
    try {
        ShowTab(index);
    } catch (...) {
        // The strip goes back to the page still shown, so that a click on the tab tries again.
        const auto shown = std::find_if(infos_.begin(), infos_.end(), [this](const auto& info) {
            return info.get() == currentInfo_;
        });
        if (shown != infos_.end()) selectTab(static_cast<int>(shown - infos_.begin()));
        throw;
    }
}

void TfmTabs::FormDestroy() {
    const QSignalBlocker quiet(tabBar_);
    currentInfo_ = nullptr;
    while (!infos_.empty()) {
        // Erasing from the front and removing tab 0 each time keeps the strip and infos_ aligned
        // throughout.
        infos_.erase(infos_.begin());
        tabBar_->removeTab(0);
    }
}

void TfmTabs::selectTab(int index) {
    // Blocking signals stops currentChanged from re-entering ShowTab through tbcTabChange.
    const QSignalBlocker quiet(tabBar_);
    tabBar_->setCurrentIndex(index);
}

}  // namespace yb
