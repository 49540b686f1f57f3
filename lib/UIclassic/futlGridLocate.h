#pragma once

#include "lib/UIclassic/utlUtility.h"

#include <QButtonGroup>

#include <memory>

class QComboBox;
class QLineEdit;

namespace Ui {
class TfmGridLocate;
}

namespace yb {

// The locate dialog of the data-aware grid: a column, a text and a search range. Closes
// with 100 for "查  找", 101 for "下一个", rejected for "取  消"; the owner reads the
// controls afterwards.
class TfmGridLocate : public TgaDialog {
public:
    explicit TfmGridLocate(QWidget* parent = nullptr);
    ~TfmGridLocate() override;

    static constexpr int mrFind = 100;
    static constexpr int mrAgain = 101;

    QComboBox* cbbLocate() const;
    QLineEdit* edtLocate() const;
    // The chosen item of rgRangeOption: 0 whole range, 1 down from the cursor, 2 up.
    int RangeOption() const;

private:
    std::unique_ptr<Ui::TfmGridLocate> ui_;
    QButtonGroup rangeGroup_;
};

}  // namespace yb
