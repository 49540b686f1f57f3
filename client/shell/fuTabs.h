#pragma once

#include "client/shell/ybFormIntf.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QGridLayout;
class QTabBar;

namespace yb {

// Called with a page right after it was created.
using TFormCreatedEvent = std::function<void(QWidget* form)>;

// One tab of a tab dialog: how to make its page, the page once made, and the handlers the
// page registered.
class TFormInfo {
public:
    TFormInfo(TChildTabFormClass formClass, TFormCreatedEvent onCreated);
    virtual ~TFormInfo();
    TFormInfo(const TFormInfo&) = delete;
    TFormInfo& operator=(const TFormInfo&) = delete;

    // Makes the page (raises when it does not support IForm), records its size and calls
    // the on-created handler.
    void CreateForm();

    QWidget* Form() const { return form_.get(); }
    IForm* FormIntf() const { return formIntf_; }
    int Height() const { return height_; }
    int Width() const { return width_; }

    const TTabNotifyEvent& GetNotifyEvent(int kind) const;
    void SetNotifyEvent(int kind, TTabNotifyEvent handler);

private:
    TChildTabFormClass formClass_;
    std::unique_ptr<QWidget> form_;
    IForm* formIntf_ = nullptr;
    std::array<TTabNotifyEvent, 2> notifyEvents_;
    int height_ = 0;
    int width_ = 0;
    TFormCreatedEvent onCreated_;
};

using TFormInfoClass =
    std::function<std::unique_ptr<TFormInfo>(TChildTabFormClass, TFormCreatedEvent)>;

// A dialog of tab pages. Pages are made on their first show and live until the dialog
// goes; switching tabs hides them. With AutoFitChildSize the dialog takes the size of the
// page it shows.
//   TfmTabs tabs;
//   tabs.setWindowTitle(u"短信钱包"_s);
//   tabs.AddTab(u"收支汇总"_s, PageClass<TfmAccountQuery>());
//   ExecModal(tabs);
class TfmTabs : public QDialog, public ITabForm {
public:
    explicit TfmTabs(QWidget* parent = nullptr);
    ~TfmTabs() override;

    void AddTab(const QString& caption, TChildTabFormClass formClass,
                TFormCreatedEvent onCreated = {});
    virtual void ShowTab(int index);
    int TabCount() const { return static_cast<int>(infos_.size()); }

    void SetTabsVisible(bool value);
    bool GetTabsVisible() const;

    TFormInfo* FindFormInfo(const IForm* page) const;
    TFormInfo* GetFormInfo(int index) const;
    TFormInfo* CurrentInfo() const { return currentInfo_; }

    // ITabForm
    void Close() override;
    bool GetAutoFitChildSize() const override { return autoFitChildSize_; }
    void NextTab() override;
    void RegisterNotifyEvent(IForm* page, TTabNotifyEvent handler, int kind) override;
    void SetAutoFitChildSize(bool value) override { autoFitChildSize_ = value; }

    QWidget* tbcTab;

protected:
    bool event(QEvent* e) override;
    virtual TFormInfoClass GetFormInfoClass() const;
    void tbcTabChange(int index);
    void FormDestroy();
    // The dialog's grid: the tab control (and pages while the strip is hidden) in row 0.
    QGridLayout* FormLayout() const { return formLayout_; }

private:
    void FitToPage(const TFormInfo& info);
    void DoTabNotify(const TFormInfo* info, int kind);
    void selectTab(int index);

    QGridLayout* formLayout_;
    QTabBar* tabBar_;
    QWidget* pageArea_;
    std::vector<std::unique_ptr<TFormInfo>> infos_;
    TFormInfo* currentInfo_ = nullptr;
    bool autoFitChildSize_ = false;
};

}  // namespace yb
