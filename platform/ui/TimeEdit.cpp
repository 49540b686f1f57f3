/*
 * Makes a left click into a date-time edit select the section under it. An event filter on the
 * edit's inner line edit, owned by the edit, acts on button release. A dynamic property marks
 * edits that already have the filter.
 */
#include "platform/ui/TimeEdit.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace yb {

namespace {

constexpr const char* kSectionOnClickProperty = "ybSelectsSectionOnClick";

// Watches the edit's text field, which the clicks reach; the edit follows its cursor.
class TSectionOnClickFilter : public QObject {
public:
    TSectionOnClickFilter(QDateTimeEdit& edit, QLineEdit& field)
        : QObject(&edit), edit_(&edit), field_(&field) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // On release a drag has already made its selection, so hasSelectedText leaves that
        // selection untouched.
        if (watched == field_ && event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&  // NOLINT: by its type
            !field_->hasSelectedText()) {
            edit_->setSelectedSection(edit_->currentSection());
        }
        // The event always goes on, so the line edit still handles the click itself.
        return QObject::eventFilter(watched, event);
    }

private:
    QDateTimeEdit* edit_;
    QLineEdit* field_;
};

}  // namespace

void SelectSectionOnClick(QDateTimeEdit& edit) {
    auto* field = edit.findChild<QLineEdit*>();
    // An edit with no inner line edit, or one already marked, is left alone, so repeated calls
    // install one filter.
    if (field == nullptr || edit.property(kSectionOnClickProperty).toBool()) return;
    edit.setProperty(kSectionOnClickProperty, true);
    field->installEventFilter(
        new TSectionOnClickFilter(edit, *field));  // NOLINT: owned by the edit
}

void SelectSectionsOnClick(QWidget& window) {
    for (QDateTimeEdit* edit : window.findChildren<QDateTimeEdit*>())
        SelectSectionOnClick(*edit);
}

}  // namespace yb
