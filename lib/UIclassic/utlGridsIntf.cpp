/*
 * Forwards each view call to the grid the view was built over, after checking that the pointer is
 * still set. Once ReleaseGrid has cleared it, every method answers as the empty view does: false
 * for the queries, true for the two editor permissions, 0 for column, row and style, -1 for the
 * maximum length, an empty string for text and mask, and no action.
 */
#include "lib/UIclassic/utlGridsIntf.h"

#include "lib/UIclassic/utlGrids.h"

#include <QCoreApplication>

namespace yb {

void TgaCustomGridView::DoubleClick() {
    if (grid_ != nullptr) grid_->DblClick();
}

bool TgaCustomGridView::Focused() {
    return grid_ != nullptr && grid_->HasInputFocus();
}

QWidget* TgaCustomGridView::Handle() {
    return grid_;
}

void TgaCustomGridView::KeyDown(int& key, Qt::KeyboardModifiers shift) {
    if (grid_ != nullptr) grid_->KeyDown(key, shift);
}

void TgaCustomGridView::KeyPress(QChar& key) {
    if (grid_ != nullptr) grid_->KeyPress(key);
}

void TgaCustomGridView::KeyUp(int& key, Qt::KeyboardModifiers shift) {
    if (grid_ != nullptr) grid_->KeyUp(key, shift);
}

bool TgaCustomGridView::UseRightToLeft() {
    return grid_ != nullptr && grid_->isRightToLeft();
}

// The event is delivered synchronously to the grid widget; the caller keeps the event object.
void TgaCustomGridView::WindowProc(QEvent* message) {
    if (grid_ != nullptr) QCoreApplication::sendEvent(grid_, message);
}

// A detached view lets the editor accept any key and modify freely, the same as the empty view.
bool TgaCustomGridView::CanEditorAcceptKey(QChar key) {
    return grid_ == nullptr || grid_->CanEditorAcceptKey(key);
}

bool TgaCustomGridView::CanEditorModify() {
    return grid_ == nullptr || grid_->CanEditorModify();
}

bool TgaCustomGridView::MovesWithEditor() {
    // Only the grid's goAlwaysShowEditor option makes the editor follow the grid; with no grid it
    // never does.
    return grid_ != nullptr && grid_->Options().testFlag(goAlwaysShowEditor);
}

int TgaCustomGridView::Column() {
    return grid_ != nullptr ? grid_->Col() : 0;
}

int TgaCustomGridView::GetEditorMaxLength() {
    return grid_ != nullptr ? grid_->GetEditorMaxLength() : -1;
}

QString TgaCustomGridView::GetEditorMask(int column, int row) {
    return grid_ != nullptr ? grid_->GetEditorMask(column, row) : QString();
}

int TgaCustomGridView::GetEditorStyle(int column, int row) {
    return grid_ != nullptr ? grid_->GetEditorStyle(column, row) : 0;
}

QString TgaCustomGridView::GetEditorText(int column, int row) {
    return grid_ != nullptr ? grid_->GetEditorText(column, row) : QString();
}

int TgaCustomGridView::Row() {
    return grid_ != nullptr ? grid_->Row() : 0;
}

void TgaCustomGridView::FireKeyDownEvent(int& key, Qt::KeyboardModifiers shift) {
    // The handler runs only when one is assigned, receiving the grid itself; the key is passed by
    // reference so the handler can change or clear it.
    if (grid_ != nullptr && grid_->OnKeyDown) grid_->OnKeyDown(*grid_, key, shift);
}

void TgaCustomGridView::SetEditorText(int column, int row, const QString& text) {
    if (grid_ != nullptr) grid_->SetEditorText(column, row, text);
}

void TgaCustomGridView::WriteBack() {
    if (grid_ != nullptr) grid_->WriteBackEditorText();
}

}  // namespace yb
