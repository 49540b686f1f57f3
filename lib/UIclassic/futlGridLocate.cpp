/*
 * Builds the grid's locate dialog from its generated form and ends it with the dialog's own result
 * codes for find and again, or a plain reject for cancel; the owner reads the column list, the
 * text and the range once it closes.
 */
#include "lib/UIclassic/futlGridLocate.h"

#include "platform/ui/ExceptionGuard.h"
#include "ui_futlGridLocate.h"

namespace yb {

TfmGridLocate::TfmGridLocate(QWidget* parent)
    : TgaDialog(parent), ui_(std::make_unique<Ui::TfmGridLocate>()) {
    ui_->setupUi(this);
    // The ids fix what RangeOption returns: 0 for rbAll, 1 for rbDown, 2 for rbUp.
    rangeGroup_.addButton(ui_->rbAll, 0);
    rangeGroup_.addButton(ui_->rbDown, 1);
    rangeGroup_.addButton(ui_->rbUp, 2);
    connect(ui_->bbFind, &QPushButton::clicked, this, Guarded([this] { done(mrFind); }));
    connect(ui_->bbAgain, &QPushButton::clicked, this, Guarded([this] { done(mrAgain); }));
    connect(ui_->bbCancel, &QPushButton::clicked, this, Guarded([this] { reject(); }));
}

TfmGridLocate::~TfmGridLocate() = default;

QComboBox* TfmGridLocate::cbbLocate() const {
    return ui_->cbbLocate;
}

QLineEdit* TfmGridLocate::edtLocate() const {
    return ui_->edtLocate;
}

int TfmGridLocate::RangeOption() const {
    return rangeGroup_.checkedId();
}

}  // namespace yb
