#pragma once

#include <QDialog>

class QEvent;
class QShowEvent;

namespace yb {

// The base of the grid library's windows: font "新宋体" 9 pt (an installed Chinese font
// stands in where it is missing), centred on the desktop when first shown; what escapes
// its event handling goes to the guard.
class TgaForm : public QDialog {
public:
    explicit TgaForm(QWidget* parent = nullptr);

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    bool placed_ = false;
};

// A form with the dialog border: the user can't resize it.
class TgaDialog : public TgaForm {
public:
    explicit TgaDialog(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;
};

}  // namespace yb
