#pragma once

// A window written on the form kit the common way: its layout in a Designer form
// (ExampleWindow.ui), named controls, handlers connected under the guard, user errors raised
// as EYbException.

#include "client/shell/ybFormIntf.h"
#include "client/shell/ybUtilsEx.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace Ui {
class TfmExample;
}

namespace yb::test {

class TfmExample : public TYbExceptionForm {
public:
    explicit TfmExample(QWidget* parent = nullptr);
    ~TfmExample() override;

    QLineEdit* edtAmount;
    QPushButton* btnSave;
    QString Saved;
    QString LastText;

protected:
    // An event override runs its body under the guard.
    void closeEvent(QCloseEvent* e) override;

private:
    void btnSaveClick();
    // Takes the signal's argument.
    void edtAmountChange(const QString& text);

    std::unique_ptr<Ui::TfmExample> ui_;
};

}  // namespace yb::test
