#include "platform/ui/FocusedWheel.h"

#include "platform/ui/ClassicControls.h"
#include "support/WheelTurns.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace yb {
namespace {

using test::TurnWheelOver;

const QDate kDate(2026, 12, 14);

// A window with a combo box, a date edit and a spin box, and a field that has the focus, shown
// and active as the user works in it. The window sets its controls up as the system's windows
// do when they are polished.
class WheelWindow {
public:
    WheelWindow() {
        auto* layout = new QVBoxLayout(&dialog);  // NOLINT: owned by the dialog
        field = new QLineEdit(&dialog);           // NOLINT: owned by the dialog
        combo = new QComboBox(&dialog);           // NOLINT: owned by the dialog
        date = new QDateEdit(kDate, &dialog);     // NOLINT: owned by the dialog
        spin = new QSpinBox(&dialog);             // NOLINT: owned by the dialog
        combo->addItems({QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")});
        spin->setRange(0, 100);
        spin->setValue(50);
        layout->addWidget(field);
        layout->addWidget(combo);
        layout->addWidget(date);
        layout->addWidget(spin);
    }

    // A display server activates a window some time after it is shown; the focus counts only
    // then.
    bool ShowActive() {
        dialog.show();
        dialog.activateWindow();
        if (!QTest::qWaitForWindowActive(&dialog)) return false;
        field->setFocus();
        return field->hasFocus();
    }

    class TPolished : public QDialog {
    protected:
        bool event(QEvent* e) override {
            if (e->type() == QEvent::Polish) UseClassicControls(*this);
            return QDialog::event(e);
        }
    };

    TPolished dialog;
    QLineEdit* field;
    QComboBox* combo;
    QDateEdit* date;
    QSpinBox* spin;
};

TEST(FocusedWheel, UnfocusedControlsKeepTheirValues) {
    WheelWindow w;
    ASSERT_TRUE(w.ShowActive());
    TurnWheelOver(*w.combo);
    TurnWheelOver(*w.date);
    TurnWheelOver(*w.spin);
    EXPECT_EQ(w.combo->currentIndex(), 0);
    EXPECT_EQ(w.date->date(), kDate);
    EXPECT_EQ(w.spin->value(), 50);
    // The wheel does not take the focus from the field either.
    EXPECT_TRUE(w.field->hasFocus());

    // Nor does a wheel event sent to the controls themselves change them.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w.combo, &wheel);
    QApplication::sendEvent(w.date, &wheel);
    QApplication::sendEvent(w.spin, &wheel);
    EXPECT_EQ(w.combo->currentIndex(), 0);
    EXPECT_EQ(w.date->date(), kDate);
    EXPECT_EQ(w.spin->value(), 50);
}

TEST(FocusedWheel, FocusedControlsTakeTheWheel) {
    WheelWindow w;
    ASSERT_TRUE(w.ShowActive());
    w.combo->setFocus();
    TurnWheelOver(*w.combo);
    EXPECT_EQ(w.combo->currentIndex(), 1);
    w.date->setFocus();
    TurnWheelOver(*w.date);
    EXPECT_NE(w.date->date(), kDate);
    w.spin->setFocus();
    TurnWheelOver(*w.spin, 120);
    EXPECT_EQ(w.spin->value(), 51);
    EXPECT_TRUE(w.spin->hasFocus());
}

TEST(FocusedWheel, TheWheelScrollsWhatIsUnderAnUnfocusedControl) {
    WheelWindow w;
    auto* area = new QScrollArea(&w.dialog);  // NOLINT: owned by the dialog
    auto* page = new QWidget;                 // NOLINT: owned by the area
    page->resize(200, 2000);
    auto* inner = new QComboBox(page);  // NOLINT: owned by the page
    inner->addItems({QStringLiteral("一"), QStringLiteral("二")});
    inner->move(10, 10);
    area->setWidget(page);
    area->setFixedHeight(120);
    w.dialog.layout()->addWidget(area);
    ASSERT_TRUE(w.ShowActive());
    TurnWheelOver(*inner);
    EXPECT_EQ(inner->currentIndex(), 0);
    EXPECT_GT(area->verticalScrollBar()->value(), 0);
}

TEST(FocusedWheel, ControlsCreatedLaterFollowTheRule) {
    WheelWindow w;
    ASSERT_TRUE(w.ShowActive());
    auto* later = new QComboBox(&w.dialog);  // NOLINT: owned by the dialog
    later->addItems({QStringLiteral("一"), QStringLiteral("二")});
    w.dialog.layout()->addWidget(later);
    later->show();
    QApplication::processEvents();
    TurnWheelOver(*later);
    EXPECT_EQ(later->currentIndex(), 0);
    EXPECT_EQ(later->focusPolicy(), Qt::StrongFocus);
    later->setFocus();
    TurnWheelOver(*later);
    EXPECT_EQ(later->currentIndex(), 1);
}

TEST(FocusedWheel, TakesWheelFollowsTheFocus) {
    WheelWindow w;
    ASSERT_TRUE(w.ShowActive());
    EXPECT_FALSE(TakesWheel(*w.spin));
    w.spin->setFocus();
    // The spin box's text field has the focus for it.
    EXPECT_TRUE(TakesWheel(*w.spin));
    UseFocusedWheel();  // a second call changes nothing
    TurnWheelOver(*w.spin);
    EXPECT_EQ(w.spin->value(), 49);
}

}  // namespace
}  // namespace yb
