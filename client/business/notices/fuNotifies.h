#pragma once

// The reminder list: the reminders of a date range in a string grid, one row each with its
// number, its text and its timing; the row's reminder id rides in the column after the
// three shown ones.

#include "client/business/notices/ybNotifiesUtils.h"
#include "client/shell/ybFormIntf.h"

class QDateEdit;
class QPushButton;

namespace Ui {
class TfmNotifies;
}

namespace yb {

class TStringGrid;
class TStringGridModel;

class TNotifyRulesForQuery : public TNotifyRules {
public:
    using TNotifyRules::TNotifyRules;

    // Column of the grid that carries a row's reminder id (not shown).
    static constexpr int kIdColumn = 3;

    // Titles, then one row per reminder; one blank row when there is none.
    void FillReminderGrid(TStringGridModel& grid);
    // The timing of the current reminder as the list shows it.
    QString DescribeReminder() const;
    // The names of the days set in mWeeks, joined with ",".
    QString WeekdayNames() const;
};

// The list page of the reminder dialog: nothing is loaded until a query or SetRange.
class TfmNotifies : public TChildTabForm {
public:
    explicit TfmNotifies(QWidget* parent = nullptr);
    ~TfmNotifies() override;

    // Shows the range in the pickers and loads it.
    void SetRange(TDateTime beginDate, TDateTime endDate);

    void actQueryExecute();
    void actEditExecute();
    void actDeleteExecute();

    QDateEdit* dtpBegin;
    QDateEdit* dtpEnd;
    QPushButton* btnQuery;
    TStringGrid* sgdNotifies;
    QPushButton* btnModify;
    QPushButton* btnDelete;

private:
    void Refresh();
    // The reminder id of the current row; 0 for the blank row or the titles.
    int CurrentId() const;

    std::unique_ptr<TRulesDataSource> source_;
    std::unique_ptr<TNotifyRulesForQuery> rules_;
    std::unique_ptr<TNotifyRuleEditer> editor_;
    std::unique_ptr<Ui::TfmNotifies> ui_;
    TDateTime beginDate_;
    TDateTime endDate_;
};

}  // namespace yb
