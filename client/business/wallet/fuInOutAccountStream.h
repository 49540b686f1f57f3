#pragma once

// The filtered entry list: a period (presets or by hand), a money type and amount bounds.
// The period controls and their rules serve the totals page too.

#include "client/business/wallet/fuInOutAccount.h"

#include <QDate>
#include <QObject>

#include <optional>
#include <utility>

class QComboBox;
class QDateEdit;

namespace Ui {
class TfmInOutAccountStream;
}

namespace yb {

// The period presets by index of the period combo.
enum TPeriodPreset : int { ppCustom = 0, ppDay, ppWeek, ppMonth, ppQuarter, ppYear };

// The days of a preset at today (weeks start on Sunday); none for "自定义".
std::optional<std::pair<QDate, QDate>> PeriodRange(int index, QDate today);

// Raises when the start day is after the end day; equal days pass.
void CheckPeriod(QDate start, QDate end);

// The month's opening and closing rows belong to an unfiltered month.
bool ShowsBalanceRows(int periodIndex, const QString& moneyType, double lowBound, double highBound);

// The period combo and its two pickers: a preset sets both pickers, a picker changed by
// hand turns the combo back to "自定义".
class TPeriodControls : public QObject {
public:
    TPeriodControls(QComboBox& period, QDateEdit& start, QDateEdit& end);

    void ApplyPreset();
    // Sets the pickers as the program, leaving the combo.
    void SetDates(QDate start, QDate end);

private:
    void DateChanged();

    QComboBox& period_;
    QDateEdit& start_;
    QDateEdit& end_;
    bool applying_ = false;
};

// Fills the combo with the presets.
void AddPeriodItems(QComboBox& combo);

class TfmInOutAccountStream : public TfmInOutAccount {
public:
    explicit TfmInOutAccountStream(QWidget* parent = nullptr);
    ~TfmInOutAccountStream() override;

    void btnFilterClick();

private:
    std::unique_ptr<Ui::TfmInOutAccountStream> ui_;
    TPeriodControls* period_;
    TPersonMoneyTypesDataSource typeSource_;
    TPersonMoneyType types_;
};

}  // namespace yb
