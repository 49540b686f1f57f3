#pragma once

// The group editor: adds a contact group or renames one.

#include "client/shell/ybFormIntf.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TfrmSmsContactorGroupEdit;
}

namespace yb {

QString SameGroupNameSql(qint64 operId, const QString& name, qint64 groupId);
QString NewGroupSql(const QString& name, qint64 operId);
QString RenameGroupSql(const QString& name, qint64 groupId);

// The refusal of a group name (trimmed empty, or a name the same-group-name query through
// `exists` finds), or nothing.
std::optional<QString> CheckGroupName(const QString& name, qint64 groupId, qint64 operId,
                                      const std::function<bool(const QString& sql)>& exists);

class TfrmSmsContactorGroupEdit : public TYbExceptionForm {
public:
    explicit TfrmSmsContactorGroupEdit(QWidget* parent = nullptr);
    ~TfrmSmsContactorGroupEdit() override;

    void PrepareNew();
    void PrepareModify(qint64 groupId, const QString& name);
    qint64 GroupId() const { return groupId_; }

    void btnOKClick();
    void btnCancelClick();

private:
    std::unique_ptr<Ui::TfrmSmsContactorGroupEdit> ui_;
    qint64 groupId_ = -1;
};

}  // namespace yb
