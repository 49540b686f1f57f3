/*
 * Edits a survey's title and question in a fixed-size dialog. The caller sets the heading and
 * texts, runs the dialog modally, and reads Title and Content after it is accepted. OK accepts
 * only when both, trimmed, are non-empty.
 */
#include "client/business/surveys/uSmsInvestigateEdit.h"

#include "client/service/uInfoBox.h"
#include "platform/win/SysUtils.h"

#include "ui_uSmsInvestigateEdit.h"

namespace yb {

TfrmInvestigateEdit::TfrmInvestigateEdit(QWidget* parent)
    : TYbExceptionForm(parent), ui_(std::make_unique<Ui::TfrmInvestigateEdit>()) {
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(size());
    ui_->edtTitle->setMaxLength(MaxTitleLength);
    ui_->memContent->SetLimit(MaxContentLength);
    ConnectGuarded(ui_->btnOK, &QPushButton::clicked, this, &TfrmInvestigateEdit::btnOKClick);
    connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmInvestigateEdit::~TfrmInvestigateEdit() = default;

void TfrmInvestigateEdit::SetHeading(const QString& heading) {
    setWindowTitle(heading);
    ui_->lblTitle->setText(heading);
}

void TfrmInvestigateEdit::SetTexts(const QString& title, const QString& content) {
    ui_->edtTitle->setText(title);
    ui_->memContent->setPlainText(content);
}

QString TfrmInvestigateEdit::Title() const {
    // Cut to 100 characters, then trimmed, so a title of only spaces reads as empty and OK refuses
    // it.
    return ui_->edtTitle->text().left(MaxTitleLength).trimmed();
}

QString TfrmInvestigateEdit::Content() const {
    return Trim(LeftWhole(ui_->memContent->toPlainText(), MaxContentLength));
}

void TfrmInvestigateEdit::btnOKClick() {
    if (Title().isEmpty()) {
        ShowInfoBox(QStringLiteral("调查标题必须填写！"));
        ui_->edtTitle->setFocus();
        // Abort ends the click here, so the dialog stays open with focus on the empty field. The
        // content is checked only once the title passes.
        Abort();
    }
    if (Content().isEmpty()) {
        ShowInfoBox(QStringLiteral("调查内容必须填写！"));
        ui_->memContent->setFocus();
        Abort();
    }
    accept();
}

}  // namespace yb
