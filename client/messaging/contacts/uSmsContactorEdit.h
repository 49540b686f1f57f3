#pragma once

// The contact editor: one contact of the address book with its groups, new or stored.
//
// The SQL texts and the input checks are free functions, so they run without a window.

#include "client/shell/ybFormIntf.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TfrmSmsContactorEdit;
}

namespace yb {

// ---- SQL ----

QString LoadContactorSql(qint64 contactorId, qint64 operId);
QString ContactorGroupsSql(qint64 contactorId, qint64 operId);
// Gives every contact, group and link row without an operator to this one.
QString AdoptOrphanRowsSql(qint64 operId);
QString SameContactorNameSql(qint64 operId, const QString& name, qint64 contactorId);
QString SameContactorMobileSql(qint64 operId, const QString& mobile, qint64 contactorId);
QString NewContactorLinkSql(qint64 groupId, qint64 contactorId, qint64 operId);
// The update of a stored contact followed by the removal of its links.
struct TContactorFields {
    QString FullName;
    QString NickName;
    QString Sex;
    QString Mobile;
    QString Phone;
    QString Company;
    QString Department;
    QString Duty;
    QString Birthday;  // as the editor shows it; blank when no digit was typed
};
QString UpdateContactorSql(const TContactorFields& fields, qint64 contactorId);
// A link of an edited contact, or one added by the group manager.
QString ContactorLinkSql(qint64 groupId, qint64 contactorId, qint64 operId);

// Statements of one relay call are joined by this.
inline const QString kSqlBatchSeparator = QStringLiteral("\rGO\r");

// ---- Rules ----

// The sex list's item for a stored value: 1 "男", 2 "女", 0 anything else.
int SexIndex(const QString& sex);
// The birthday as stored: the text when it is a date, else empty.
QString NormalizedBirthday(const QString& text);
// Whether the birthday edit holds no digit.
bool IsBlankBirthday(const QString& text);

// The field a refused input is about.
enum class TContactorField { FullName, Mobile, Birthday };
struct TContactorRefusal {
    TContactorField Field;
    QString Text;  // empty when the mobile rule has shown its own box
    bool operator==(const TContactorRefusal&) const = default;
};
// The checks of "保存" in order: name and mobile entered, the mobile rule (its own box), the
// birthday, then the same-name and same-mobile queries through `exists` (true when the
// query answers a row).
std::optional<TContactorRefusal> CheckContactorInput(
    const TContactorFields& fields, qint64 contactorId, qint64 operId,
    const std::function<bool(const QString& sql)>& exists);

// ---- The window ----

class TfrmSmsContactorEdit : public TYbExceptionForm {
public:
    explicit TfrmSmsContactorEdit(QWidget* parent = nullptr);
    ~TfrmSmsContactorEdit() override;

    void PrepareNew();
    void LoadContactor(qint64 contactorId);

    qint64 ContactorId() const { return contactorId_; }
    const QStringList& GroupIds() const { return groupIds_; }
    TContactorFields Fields() const;

    void btnGroupsClick();
    void btnOKClick();
    void btnCancelClick();

private:
    void edtMobileKeyPress(QChar& key);
    void refuse(const TContactorRefusal& refusal);
    bool saveNew(const TContactorFields& fields, qint64 operId);
    bool saveStored(const TContactorFields& fields, qint64 operId);

    std::unique_ptr<Ui::TfrmSmsContactorEdit> ui_;
    qint64 contactorId_ = -1;
    QStringList groupIds_;
};

// A new contact through the editor; true when it was saved.
bool ShowNewContactorForm();

}  // namespace yb
