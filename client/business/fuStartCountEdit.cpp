/*
 * A dialog with a single amount field. OK accepts without any check, and the caller reads Amount,
 * which parses the text only when asked.
 */
#include "client/business/fuStartCountEdit.h"

#include "client/business/fuInOutAccount.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <tuple>

namespace yb {

namespace {

// Maximum character count of the amount field.
constexpr int kAmountLength = 14;

}  // namespace

TfmStartCountEdit::TfmStartCountEdit(QWidget* parent) : TYbExceptionForm(parent) {
    setWindowTitle(QStringLiteral("月初金额设置"));
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("月初金额："), this), 0, 0);
    edtStartCount = Named(new QLineEdit(this), u"edtStartCount");
    SetNumberEdit(*edtStartCount, kAmountLength);
    layout->addWidget(edtStartCount, 0, 1);
    std::tie(btnOk, btnCancel) = AddOkCancelRow(*this, *layout, 1);
    // OK accepts straight away; text that is not a number is caught only in Amount.
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfmStartCountEdit::~TfmStartCountEdit() = default;

// Text that IsNumberText rejects, empty text included, gives 0.
double TfmStartCountEdit::Amount() const {
    const QString text = edtStartCount->text().trimmed();
    return IsNumberText(text) ? text.toDouble() : 0;
}

}  // namespace yb
