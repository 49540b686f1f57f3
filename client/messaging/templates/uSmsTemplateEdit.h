#pragma once

// The editor of one private template: its type and its text, with a hint of how many
// characters the text has.

#include "client/shell/ybFormIntf.h"

#include <QString>

#include <memory>
#include <vector>

namespace Ui {
class TfrmSmsTemplateEdit;
}

namespace yb {

// A private template type as the lists show it.
struct TSmsTemplateType {
    int Id = 0;
    QString Name;
};
using TSmsTemplateTypes = std::vector<TSmsTemplateType>;

inline constexpr int kTemplateMaxLength = 250;

// 短信字数多于60个字将被拆分为多条，当前字数%d个
QString TemplateHint(int length);

class TfrmSmsTemplateEdit : public TYbExceptionForm {
public:
    explicit TfrmSmsTemplateEdit(QWidget* parent = nullptr);
    ~TfrmSmsTemplateEdit() override;

    // The types to choose from; the one of typeId is selected (it must be there), or the
    // first with typeId 0. changeMode gives the change caption.
    void SetTemplate(bool changeMode, const TSmsTemplateTypes& types, int typeId,
                     const QString& text);
    // 0 when no type is chosen.
    int TypeId() const;
    // Trimmed.
    QString Content() const;

    void btnOKClick();

private:
    void memContentChange();

    std::unique_ptr<Ui::TfrmSmsTemplateEdit> ui_;
};

}  // namespace yb
