#include "platform/ui/KeyPress.h"

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace yb {
namespace {

using namespace Qt::StringLiterals;

// A display server activates a window some time after it is shown; the focus counts only then.
bool ShowActive(QDialog& dialog) {
    dialog.show();
    dialog.activateWindow();
    return QTest::qWaitForWindowActive(&dialog);
}

// A dialog with a digit-only field, as the quota and threshold dialogs have, and an OK button.
class DigitDialog {
public:
    explicit DigitDialog(bool okIsDefault) {
        auto* layout = new QVBoxLayout(&dialog);                // NOLINT: owned by the dialog
        field = new QLineEdit(&dialog);                         // NOLINT: owned by the dialog
        other = new QLineEdit(&dialog);                         // NOLINT: owned by the dialog
        ok = new QPushButton(QStringLiteral("确定"), &dialog);  // NOLINT: owned by the dialog
        ok->setAutoDefault(false);
        ok->setDefault(okIsDefault);
        layout->addWidget(field);
        layout->addWidget(other);
        layout->addWidget(ok);
        SetOnKeyPress(*field, [this](QChar& key) {
            seen.append(key);
            if (key == u'\r') {
                other->setFocus();
                key = QChar(0);
            } else if (!key.isDigit() && key != u'\b') {
                key = QChar(0);
            }
        });
        active = ShowActive(dialog);
        field->setFocus();
    }

    QDialog dialog;
    QLineEdit* field;
    QLineEdit* other;
    QPushButton* ok;
    QString seen;
    bool active = false;
};

TEST(KeyPress, TheHandlerFiltersWhatIsTyped) {
    DigitDialog fixture(true);
    ASSERT_TRUE(fixture.active) << "the dialog never became active";
    QTest::keyClicks(fixture.field, QStringLiteral("1a2"));
    QTest::keyClick(fixture.field, Qt::Key_Backspace);
    QTest::keyClick(fixture.field, Qt::Key_Left);
    EXPECT_EQ(fixture.field->text(), u"1");
    EXPECT_EQ(fixture.seen, QStringLiteral("1a2\b")) << "moving keys type nothing";
}

// Text dropped on a field goes in as a paste would: through the handler as the paste key.
TEST(KeyPress, ADropPassesOnlyWhenThePasteKeyDoes) {
    DigitDialog fixture(true);
    ASSERT_TRUE(fixture.active) << "the dialog never became active";
    SetOnKeyPress(*fixture.other, [](QChar&) {});
    QMimeData data;
    data.setText(QStringLiteral("12"));
    // Whether the field took the drag as it entered (a source told so may drop its copy).
    const auto dropOn = [&](QLineEdit& edit) {
        const QPoint at(2, edit.height() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&edit, &enter);
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&edit, &drop);
        return enter.isAccepted();
    };
    EXPECT_FALSE(dropOn(*fixture.field));
    EXPECT_EQ(fixture.field->text(), u"");
    EXPECT_EQ(fixture.seen, QString(QChar(22))) << "refused as it entered, it was never dropped";
    EXPECT_TRUE(dropOn(*fixture.other));
    EXPECT_EQ(fixture.other->text(), u"12");
}

TEST(KeyPress, EnterReachesTheDefaultButtonPastAFilterThatSwallowsIt) {
    DigitDialog fixture(true);
    ASSERT_TRUE(fixture.active) << "the dialog never became active";
    QSignalSpy clicked(fixture.ok, &QPushButton::clicked);
    QTest::keyClicks(fixture.field, QStringLiteral("200"));
    QTest::keyClick(fixture.field, Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(fixture.seen, u"200") << "the dialog takes Enter before the handler";
}

TEST(KeyPress, WithoutADefaultButtonTheHandlerTakesEnter) {
    DigitDialog fixture(false);
    ASSERT_TRUE(fixture.active) << "the dialog never became active";
    QSignalSpy clicked(fixture.ok, &QPushButton::clicked);
    QTest::keyClick(fixture.field, Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(fixture.seen, u"\r");
    EXPECT_TRUE(fixture.other->hasFocus()) << "the handler moved the focus";
}

TEST(KeyPress, EscapeCancelsTheDialogFromAFilteredField) {
    for (const bool okIsDefault : {true, false}) {
        DigitDialog fixture(okIsDefault);
        ASSERT_TRUE(fixture.active) << "the dialog never became active";
        QSignalSpy rejected(&fixture.dialog, &QDialog::rejected);
        QTest::keyClick(fixture.field, Qt::Key_Escape);
        EXPECT_EQ(rejected.count(), 1) << "default button " << okIsDefault;
        EXPECT_TRUE(fixture.seen.isEmpty());
    }
}

// A dialog's buttons and a field, as a form designer leaves them: every button auto-default.
class ButtonDialog {
public:
    explicit ButtonDialog(bool firstIsDefault) {
        auto* layout = new QVBoxLayout(&dialog);                    // NOLINT: owned by the dialog
        field = new QLineEdit(&dialog);                             // NOLINT: owned by the dialog
        first = new QPushButton(QStringLiteral("发送"), &dialog);   // NOLINT: owned by the dialog
        second = new QPushButton(QStringLiteral("关闭"), &dialog);  // NOLINT: owned by the dialog
        first->setDefault(firstIsDefault);
        layout->addWidget(field);
        layout->addWidget(first);
        layout->addWidget(second);
        UseDialogKeys(dialog);
        QObject::connect(first, &QPushButton::clicked, [this] { clicks << u"first"_s; });
        QObject::connect(second, &QPushButton::clicked, [this] { clicks << u"second"_s; });
        active = ShowActive(dialog);
    }

    QDialog dialog;
    QLineEdit* field;
    QPushButton* first;
    QPushButton* second;
    QStringList clicks;
    bool active = false;
};

TEST(DialogButtonKeys, WithoutADefaultEnterInAFieldPressesNothing) {
    ButtonDialog fixture(false);
    ASSERT_TRUE(fixture.active) << "the dialog never became active";
    fixture.field->setFocus();
    QTest::keyClick(fixture.field, Qt::Key_Return);
    QTest::keyClick(fixture.field, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(fixture.clicks.isEmpty()) << fixture.clicks.join(u',').toStdString();
    EXPECT_FALSE(fixture.first->isDefault());
}

TEST(DialogButtonKeys, EnterClicksTheFocusedButtonElseTheDefault) {
    for (const bool firstIsDefault : {false, true}) {
        ButtonDialog fixture(firstIsDefault);
        ASSERT_TRUE(fixture.active) << "the dialog never became active";
        fixture.second->setFocus();
        QTest::keyClick(fixture.second, Qt::Key_Return);
        fixture.field->setFocus();
        QTest::keyClick(fixture.field, Qt::Key_Return);
        const QStringList expected =
            firstIsDefault ? QStringList{u"second"_s, u"first"_s} : QStringList{u"second"_s};
        EXPECT_EQ(fixture.clicks, expected) << "first is default: " << firstIsDefault;
    }
}

TEST(DialogButtonKeys, TabInAMemoMovesTheFocusOn) {
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);   // NOLINT: owned by the dialog
    auto* memo = new QPlainTextEdit(&dialog);  // NOLINT: owned by the dialog
    auto* next = new QLineEdit(&dialog);       // NOLINT: owned by the dialog
    layout->addWidget(memo);
    layout->addWidget(next);
    UseDialogKeys(dialog);
    ASSERT_TRUE(ShowActive(dialog)) << "the dialog never became active";
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_TRUE(memo->toPlainText().isEmpty());
    EXPECT_TRUE(next->hasFocus());
}

}  // namespace
}  // namespace yb
