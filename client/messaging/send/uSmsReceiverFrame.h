#pragma once

// The receiver frame that pages embed as `fraSmsReceiver`: a small list of receivers, one
// name and one mobile a row, picked from the contacts or typed in. The owner stores the list
// as two comma texts (names, mobiles) and shows the short text of BuildReceiverText.
//
// The list's rules live in TSmsReceiverList over the grid model, so they run without a
// window; the frame calls them from its handlers.

#include "client/messaging/send/uSmsSend.h"
#include "platform/ui/Grids.h"

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class TfraSmsReceiver;
}

namespace yb {

// The receivers of the frame's grid: row 0 the titles, row i (from 1) number, name and mobile;
// a row with an empty mobile is no receiver, the last row is normally an empty entry row.
class TSmsReceiverList {
public:
    static constexpr int colNo = 0;
    static constexpr int colName = 1;
    static constexpr int colMobile = 2;

    explicit TSmsReceiverList(TStringGridModel& grid) : grid_(grid) {}

    // Columns, widths, row height and options; two rows, the first numbered.
    void Setup();

    // True once the user changed the list.
    bool Modified() const { return modified_; }
    void SetModified() { modified_ = true; }

    // Shows a stored list; clears Modified. Missing names are empty.
    void SetReceivers(const QString& names, const QString& mobiles);
    // The rows with a mobile, trimmed, as two comma texts of the same length.
    void GetReceivers(QString& names, QString& mobiles) const;
    // Aborts silently after the list check's message, or after "接收人必须选择！" when the list
    // is empty and that is not allowed.
    void ValidateReceivers(bool allowEmpty) const;

    // Writes the picked receivers whose names the grid does not hold yet below the last
    // receiver and leaves one numbered entry row; sets Modified when one was added.
    void AddPicked(const TSmsRec2& picked);
    // Moves the rows below up into the row; true when the row count dropped. The empty entry
    // row stays, and so does the only data row (emptied).
    bool DeleteRow(int row);
    // No data row but the last holds exactly that name.
    bool IsNameNew(const QString& name) const;
    // Empties every cell below the titles.
    void ClearGrid();
    // Leaving the grid: rows without a mobile go, one numbered entry row stays at the end.
    void CleanUp();

    // The key rule of the grid, by the current column (a dropped key becomes QChar(0); a bad
    // mobile confirmed with Enter aborts silently).
    void KeyPress(QChar& key);
    // The user changed a cell's text in the editor.
    void CellEdited(int col);

private:
    TStringGridModel& grid_;
    bool modified_ = false;
};

class TfraSmsReceiver : public QWidget {
public:
    explicit TfraSmsReceiver(QWidget* parent = nullptr);
    ~TfraSmsReceiver() override;

    TStringGridModel& Receivers();
    TStringGrid& Grid();

    void SetReceivers(const QString& names, const QString& mobiles);
    void GetReceivers(QString& names, QString& mobiles) const;
    void ValidateReceivers(bool allowEmpty) const;
    bool Modified() const { return list_->Modified(); }

    // The short display text of a stored list (names, or the mobile where a name is empty;
    // names beyond the mobiles are not used).
    static QString BuildReceiverText(const QString& names, const QString& mobiles);

    // Handlers.
    void btnSelectClick();
    void btnDeleteClick();
    void grdReceiverExit();
    void grdReceiverKeyPress(QChar& key);

    bool DeleteRow(int row);
    bool IsNameNew(const QString& name) const;
    void ClearGrid();

private:
    std::unique_ptr<Ui::TfraSmsReceiver> ui_;
    std::unique_ptr<TSmsReceiverList> list_;  // over the grid of the form
};

}  // namespace yb
