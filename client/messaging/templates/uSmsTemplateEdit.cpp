#include "client/messaging/templates/uSmsTemplateEdit.h"

#include "client/service/uSmsCom.h"
#include "platform/win/SysUtils.h"

#include "ui_uSmsTemplateEdit.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <algorithm>
#include <memory>

namespace yb {

QString TemplateHint(int length) {
    return QStringLiteral("短信字数多于60个字将被拆分为多条，当前字数%1个").arg(length);
}

void KeepMemoWithin(QPlainTextEdit& memo, int maxLength) {
    // The text before the change tells where the new text went in.
    auto previous = std::make_shared<QString>(LeftWhole(memo.toPlainText(), maxLength));
    QObject::connect(&memo, &QPlainTextEdit::textChanged, &memo, [&memo, maxLength, previous] {
        QString text = memo.toPlainText();
        const qsizetype excess = text.size() - maxLength;
        if (excess > 0) {
            qsizetype prefix = 0;
            const qsizetype common = std::min(previous->size(), text.size());
            while (prefix < common && previous->at(prefix) == text.at(prefix))
                ++prefix;
            qsizetype suffix = 0;
            while (suffix < common - prefix &&
                   previous->at(previous->size() - 1 - suffix) == text.at(text.size() - 1 - suffix))
                ++suffix;
            const qsizetype insertedEnd = text.size() - suffix;
            qsizetype cutFrom = std::max(prefix, insertedEnd - excess);
            // Half an emoji is no character: the whole one goes.
            if (cutFrom > 0 && cutFrom < text.size() && text.at(cutFrom).isLowSurrogate())
                --cutFrom;
            text.remove(cutFrom, insertedEnd - cutFrom);
            text = LeftWhole(text, maxLength);
            *previous = text;
            memo.setPlainText(text);
            QTextCursor cursor = memo.textCursor();
            cursor.setPosition(static_cast<int>(std::min(cutFrom, text.size())));
            memo.setTextCursor(cursor);
            return;
        }
        *previous = text;
    });
}

TfrmSmsTemplateEdit::TfrmSmsTemplateEdit(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmSmsTemplateEdit>()) {
    ui_->setupUi(this);
    ui_->btnOK->setDefault(true);
    KeepMemoWithin(*ui_->memContent, kTemplateMaxLength);
    ConnectGuarded(ui_->memContent, &QPlainTextEdit::textChanged, this,
                   &TfrmSmsTemplateEdit::memContentChange);
    ConnectGuarded(ui_->btnOK, &QPushButton::clicked, this, &TfrmSmsTemplateEdit::btnOKClick);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    memContentChange();
}

TfrmSmsTemplateEdit::~TfrmSmsTemplateEdit() = default;

void TfrmSmsTemplateEdit::SetTemplate(bool changeMode, const TSmsTemplateTypes& types, int typeId,
                                      const QString& text) {
    setWindowTitle(changeMode ? QStringLiteral("修改短信模板") : QStringLiteral("新建短信模板"));
    QComboBox& combo = *ui_->cmbType;
    combo.clear();
    for (const TSmsTemplateType& type : types)
        combo.addItem(type.Name, type.Id);
    if (typeId != 0) {
        const int index = combo.findData(typeId);
        YB_ASSERT(index >= 0);
        combo.setCurrentIndex(index);
    } else {
        combo.setCurrentIndex(combo.count() > 0 ? 0 : -1);
    }
    ui_->memContent->setPlainText(text);
    memContentChange();
}

int TfrmSmsTemplateEdit::TypeId() const {
    return ui_->cmbType->currentIndex() < 0 ? 0 : ui_->cmbType->currentData().toInt();
}

QString TfrmSmsTemplateEdit::Content() const {
    return ui_->memContent->toPlainText().trimmed();
}

void TfrmSmsTemplateEdit::memContentChange() {
    ui_->lblHint->setText(TemplateHint(SmsTextLength(ui_->memContent->toPlainText())));
}

void TfrmSmsTemplateEdit::btnOKClick() {
    if (ui_->cmbType->currentIndex() < 0) {
        ShowInfoBox(QStringLiteral("模板分类必须选择！如果没有模板分类，请先创建！"));
        Abort();
    }
    if (Content().isEmpty()) {
        ShowInfoBox(QStringLiteral("模板内容不能为空！"));
        Abort();
    }
    accept();
}

}  // namespace yb
