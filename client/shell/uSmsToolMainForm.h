#pragma once

// The ERP assistant tool window: a tool bar with the settings commands and, on the left, an
// outlook bar whose buttons each open one settings page embedded in the window, one at a
// time. A page with unsaved changes is asked whether to save before it is replaced or the
// window closes. The pages belong to the business modules; the window reaches them through
// the page slots of the window table.

#include "client/shell/ybFormIntf.h"
#include "platform/ui/OutlookBar.h"

#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class TfrmSmsToolMainForm;
}

namespace yb {

// The report and notice pages of the tool window.
class ISaveableForm {
public:
    // The page's data changed since it was loaded or saved.
    virtual bool IsModified() = 0;
    virtual void SaveChanges() = 0;

protected:
    ~ISaveableForm() = default;
};

// The program's headers: the pack's header on a light blue ground ($FFF1EB in the class
// library's blue-green-red order).
class TgaSMSHeader : public TgaOutlookHeader {
public:
    static constexpr QRgb kBackground = 0xEBF1FF;
    explicit TgaSMSHeader(QWidget* parent = nullptr);
};

// The program's outlook bar: style preset 11, 20 pixels left of the buttons, TgaSMSHeader
// headers.
class TgaSMSOutlookBar : public TgaOutlookBar {
public:
    explicit TgaSMSOutlookBar(QWidget* parent = nullptr);

protected:
    TgaOutlookHeader* CreateHeader() override;
};

class TfrmSmsToolMainForm : public TYbExceptionForm {
public:
    explicit TfrmSmsToolMainForm(QWidget* parent = nullptr);
    ~TfrmSmsToolMainForm() override;

    QWidget* CurrentPage() const { return currentPage_.get(); }
    int PageFlag() const { return pageFlag_; }
    void SetPageFlag(int pageFlag) { pageFlag_ = pageFlag; }
    TgaSMSOutlookBar& OutlookBar() const;

    // Frees the current page after asking a modified saveable page whether to save; false
    // when the user cancelled (the page stays).
    bool ClosePage();
    // The current page is a report page opened with that code.
    bool IsCurrentReport(const QString& code) const;

    void OpenWorkReport(const QString& code, const QString& hint);
    void OpenImportantGoodsReport(const QString& code);
    void OpenRuleList();
    void OpenSaleAlarm(const QString& definitionName, const QString& title, const QString& hint);
    void OpenStoreAlarm(const QString& definitionName, const QString& hint);
    void OpenReceiveFeeAlarm(const QString& definitionName, const QString& hint);
    void OpenStockAlarm(const QString& definitionName, const QString& hint);
    void OpenSalePartnerNotify(const QString& code, const QString& name, const QString& hint,
                               const QString& procedure);

    // Handlers.
    void FormShow();
    bool FormCloseQuery();
    void btnSetQueryDBClick();
    void btnSetAccountClick();
    void btnMobileQueryClick();
    void btnMobileQueryHistoryClick();
    void btnHelpClick();
    void btnDRJYBGClick();
    void btnDZJYBGClick();
    void btnDYJYBGClick();
    void btnZYSPBGClick();
    void btnYJYHClick();
    void btnMoreReportClick();
    void btnSaleBillClick();
    void btnReceiveBillClick();
    void btnPayBillClick();
    void btnFeeBillClick();
    void btnGoodsStockInClick();
    void btnReceivableMoneyClick();
    void btnStockAlarmClick();
    void OutlookBarHeaders2Buttons0Click();

    // btnReceiveBill without the "wexo3" edition; "回访客户" only with its procedure.
    void ApplyVisibilityRules();

    // Every way of closing (close button, Alt+F4, reject()) asks the current page first.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class TPageKind { None, Report, RuleList, Notice };

    void CreateOutlookBar();
    // The steps every opening handler shares; an empty slot does nothing.
    void OpenPage(TPageKind kind, const QString& code, bool slotWired,
                  const std::function<std::unique_ptr<QWidget>()>& create);
    void OpenReport(const QString& code, const QString& hint);
    void OpenBillNotice(const char* button, const QString& definitionName, const QString& hint);

    std::unique_ptr<Ui::TfrmSmsToolMainForm> ui_;
    std::unique_ptr<QWidget> currentPage_;
    TPageKind currentKind_ = TPageKind::None;
    QString currentCode_;
    int pageFlag_ = 0;
    bool shown_ = false;
};

// The tool window without owner, on the business reports (or with flag 1 on the change
// notices), modal, freed when closed.
void ShowToolWindow(int pageFlag);

}  // namespace yb
