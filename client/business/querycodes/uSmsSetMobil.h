#pragma once

// The list of mobiles allowed to send quick queries, for one code or for a code group.

#include "client/shell/ybFormIntf.h"

#include <QString>

#include <memory>

namespace Ui {
class TfrmSmsSetMobil;
}

namespace yb {

// "SELECT MOBIL FROM SMS_GROUPMOBIL_SET WHERE GID = <id>"
QString GroupMobilesSql(int groupId);
// The union of a code's own mobiles and those of every group holding it.
QString CodeMobilesSql(const QString& code);
// The MOBIL values of a query joined with ","; "" when it has none or raises.
QString JoinedMobiles(const QString& sql);
// The insert script of one row (key, value) per value into the table ("" without values).
QString KeyValueInsertScript(const QString& table, const QString& keyField, const QString& key,
                             const QString& valueField, const QStringList& values);
// The memo's typed-character rule: Ctrl+C, Ctrl+V, Backspace, "," and digits pass, any
// other character becomes QChar(0).
void FilterMobileMemoKey(QChar& key);
// The information box captioned "提示" of the query-code windows.
void ShowQueryHint(const QString& text);

class TfrmSmsSetMobil : public TYbExceptionForm {
public:
    explicit TfrmSmsSetMobil(QWidget* parent = nullptr);
    ~TfrmSmsSetMobil() override;

    // Fills the memo: the group's mobiles (groupId != 0), else the code's.
    void LoadMobiles(int groupId, const QString& code);
    // The normalised list after "确定".
    QString Mobiles() const { return mobiles_; }

    void Button2Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TfrmSmsSetMobil> ui_;
    QString mobiles_;
};

// True with the checked, normalised list when the dialog was confirmed.
bool EditMobileList(int groupId, const QString& code, QString& mobiles);

}  // namespace yb
