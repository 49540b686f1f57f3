/*
 * Implements the contact check tree. A node keeps an image index (its check state) and a state
 * index (its kind), and each change fetches its row icon from the tree's cache, where both images
 * are drawn side by side. Group nodes derive their check mark and caption from their children.
 * Contact and SMS group nodes hand UpdateDisplay up to their parent first. The view toggles a node
 * on a left press inside its check image and reverts any expansion that was not made from the
 * expand button or while filling.
 */
#include "client/shell/ybTreeView.h"

#include "platform/ui/ExceptionGuard.h"
#include "platform/win/SysUtils.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace yb {

namespace {

// Row icons hold two 16-pixel images with a 2-pixel gap, 34 x 16, which is also the tree's icon
// size.
constexpr int kImageSize = 16;
constexpr int kImageGap = 2;

}  // namespace

// ---- Nodes ----

TybTreeNode::TybTreeNode(TybTreeView& tree) : tree_(&tree) {
    // Reads the tree's index fields at this moment, so CheckedImageIndex and its siblings must be
    // set before nodes are made; otherwise CheckState throws for the older nodes.
    SetCheckState(csUnchecked);
}

void TybTreeNode::SetImageIndex(int index) {
    imageIndex_ = index;
    refreshIcon();
}

void TybTreeNode::SetStateIndex(int index) {
    stateIndex_ = index;
    refreshIcon();
}

void TybTreeNode::refreshIcon() {
    setIcon(0, tree_->RowIcon(imageIndex_, stateIndex_));
}

int TybTreeNode::CheckState() const {
    // Maps back through the tree's three fields: with the defaults, image 1 is csChecked (0),
    // image 0 is csUnchecked (1) and image 2 is csPartial (2).
    if (imageIndex_ == tree_->CheckedImageIndex) return csChecked;
    if (imageIndex_ == tree_->UncheckedImageIndex) return csUnchecked;
    if (imageIndex_ == tree_->PartialImageIndex) return csPartial;
    // Reached, for example, by SMS group nodes, whose image index is 3, and after SetCheckState
    // with a value that is not a state, which leaves -1.
    throw EAssertionFailed(
        QStringLiteral("Assertion failed: unknown check image %1").arg(imageIndex_));
}

bool TybTreeNode::GetChecked() const {
    return CheckState() == csChecked;
}

void TybTreeNode::SetChecked(bool checked) {
    SetCheckState(checked ? csChecked : csUnchecked);
}

void TybTreeNode::SetCheckState(int state) {
    // -1 lies outside any image list, so RowIcon draws no check image for it.
    int index = -1;
    switch (state) {
        case csChecked:
            index = tree_->CheckedImageIndex;
            break;
        case csUnchecked:
            index = tree_->UncheckedImageIndex;
            break;
        case csPartial:
            index = tree_->PartialImageIndex;
            break;
        default:
            break;
    }
    selectedIndex_ = index;
    SetImageIndex(index);
}

void TybTreeNode::UpdateDisplay() {
    tree_->viewport()->update();
}

TybContactorNode::TybContactorNode(TybTreeView& tree, int id, const QString& fullName,
                                   const QString& mobile)
    : TybTreeNode(tree), Id(id), Mobile(mobile), FullName(fullName) {
    SetStateIndex(1);
    // A contact without a name shows its mobile number.
    setText(0, fullName.isEmpty() ? mobile : fullName);
}

void TybContactorNode::UpdateDisplay() {
    // The parent group recounts first, so its mark and caption follow this contact's change before
    // the repaint.
    if (TybTreeNode* parentNode = ParentNode()) parentNode->UpdateDisplay();
    TybTreeNode::UpdateDisplay();
}

TybContactorGroupNode::TybContactorGroupNode(TybTreeView& tree, int id, const QString& groupName)
    : TybTreeNode(tree), Id(id), GroupName(groupName) {
    SetStateIndex(2);
    setText(0, groupName);
}

QString TybContactorGroupNode::Caption(int checked, int members) const {
    // One substitution, so that a "%2" in the name stays as it is.
    return QStringLiteral("%1 (%2/%3)")
        .arg(GroupName, QString::number(checked), QString::number(members));
}

int TybContactorGroupNode::GetMemberCount() const {
    // -1 means the count comes from the child nodes; an unfilled group given MemberCount 12
    // reports 12 without any children.
    return MemberCount != -1 ? MemberCount : childCount();
}

void TybContactorGroupNode::SetChecked(bool checked) {
    // The group's own mark is set first, then each child's. Only the base repaint runs here, so
    // the caption is recounted only when the caller then calls the virtual UpdateDisplay, as a
    // mouse press does.
    TybTreeNode::SetChecked(checked);
    for (int i = 0; i < childCount(); ++i)
        if (TybTreeNode* node = ChildNode(i)) node->SetChecked(checked);
    if (childCount() > 0) TybTreeNode::UpdateDisplay();
}

void TybContactorGroupNode::UpdateDisplay() {
    // Filled group: the mark follows the children. For example, 3 of 5 checked gives csPartial and
    // "name (3/5)", and 0 of 5 gives csUnchecked.
    if (childCount() > 0) {
        int checked = 0;
        int unchecked = 0;
        for (int i = 0; i < childCount(); ++i) {
            const TybTreeNode* node = ChildNode(i);
            if (!node) continue;
            if (node->GetChecked())
                ++checked;
            else
                ++unchecked;
        }
        if (checked != 0 && unchecked != 0)
            SetCheckState(csPartial);
        else if (checked == 0)
            SetCheckState(csUnchecked);
        else
            SetCheckState(csChecked);
        setText(0, Caption(checked, GetMemberCount()));
    } else if (GetMemberCount() == 0) {
        setText(0, GroupName);
    } else {
        // Unfilled group: its own mark stands for every member, so a checked group with
        // MemberCount 12 shows "name (12/12)" and an unchecked one "name (0/12)".
        const int count = GetMemberCount();
        setText(0, Caption(GetChecked() ? count : 0, count));
    }
    TybTreeNode::UpdateDisplay();
}

TybSmsGroupNode::TybSmsGroupNode(TybTreeView& tree, int id, const QString& spCode,
                                 const QString& groupName)
    : TybTreeNode(tree), Id(id), SpCode(spCode), GroupName(groupName) {
    // Image, selected and kind index are all 3, none of the default check indexes: these nodes
    // carry no check mark.
    SetSelectedIndex(3);
    SetImageIndex(3);
    SetStateIndex(3);
    setText(0, groupName.isEmpty() ? spCode : groupName);
}

void TybSmsGroupNode::UpdateDisplay() {
    if (TybTreeNode* parentNode = ParentNode()) parentNode->UpdateDisplay();
    TybTreeNode::UpdateDisplay();
}

TybSmsGroupsNode::TybSmsGroupsNode(TybTreeView& tree, const QString& caption)
    : TybTreeNode(tree), Caption(caption) {
    SetSelectedIndex(3);
    SetImageIndex(3);
    SetStateIndex(3);
    setText(0, caption);
}

// ---- The tree ----

TybTreeView::TybTreeView(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With keepExpansion below, double clicks and keys do not open a node; only the expand button
    // does.
    setExpandsOnDoubleClick(false);
    setItemsExpandable(true);
    setIconSize(QSize(2 * kImageSize + kImageGap, kImageSize));
    setUniformRowHeights(true);
    // Expansion that nobody asked for through the expand button (keys, double-click) is
    // taken back at once.
    connect(this, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem* item) { keepExpansion(item, false); });
    connect(this, &QTreeWidget::itemCollapsed, this,
            [this](QTreeWidgetItem* item) { keepExpansion(item, true); });
}

void TybTreeView::keepExpansion(QTreeWidgetItem* item, bool expanded) {
    // filling_ lets the filling code expand nodes, and expandAllowed_ is set around mouse handling
    // over the expand button. restoring_ stops the signal of the reverting call from reverting
    // again.
    if (filling_ || expandAllowed_ || restoring_) return;
    restoring_ = true;
    item->setExpanded(expanded);
    restoring_ = false;
}

void TybTreeView::SetImages(QList<QIcon> images) {
    // The cached icons were drawn from the old images, so the cache is emptied; existing nodes
    // keep their icon until their indexes are set again.
    images_ = std::move(images);
    rowIcons_.clear();
}

void TybTreeView::SetStateImages(QList<QIcon> images) {
    stateImages_ = std::move(images);
    rowIcons_.clear();
}

QIcon TybTreeView::RowIcon(int imageIndex, int stateIndex) {
    // Packs both indexes into 64 bits: image 1 and state 2 give (1 << 32) | 2. The state is taken
    // unsigned, so -1 fills only the low half.
    const qint64 key = (static_cast<qint64>(imageIndex) << 32) | static_cast<quint32>(stateIndex);
    const auto found = rowIcons_.constFind(key);
    if (found != rowIcons_.constEnd()) return *found;
    QPixmap row(2 * kImageSize + kImageGap, kImageSize);
    row.fill(Qt::transparent);
    {
        QPainter painter(&row);
        // An index outside its list leaves that half transparent.
        if (imageIndex >= 0 && imageIndex < images_.size())
            painter.drawPixmap(0, 0, images_.at(imageIndex).pixmap(kImageSize, kImageSize));
        if (stateIndex >= 0 && stateIndex < stateImages_.size())
            painter.drawPixmap(kImageSize + kImageGap, 0,
                               stateImages_.at(stateIndex).pixmap(kImageSize, kImageSize));
    }
    QIcon icon(row);
    rowIcons_.insert(key, icon);
    return icon;
}

void TybTreeView::BeginFill() {
    // Repaints stay off and expansions are kept until EndFill, so every BeginFill needs its
    // EndFill.
    filling_ = true;
    setUpdatesEnabled(false);
}

void TybTreeView::EndFill() {
    setUpdatesEnabled(true);
    filling_ = false;
}

void TybTreeView::AddTopNode(TybTreeNode* node) {
    addTopLevelItem(node);
}

void TybTreeView::AddChildNode(TybTreeNode* node, TybTreeNode* parent) {
    parent->addChild(node);
}

TybTreeNode* TybTreeView::TopNode(int index) const {
    // Null for an item that is not a TybTreeNode.
    return dynamic_cast<TybTreeNode*>(topLevelItem(index));
}

TybTreeNode* TybTreeView::NodeAt(const QPoint& pos) const {
    return dynamic_cast<TybTreeNode*>(itemAt(pos));
}

QStyleOptionViewItem TybTreeView::itemOption(const TybTreeNode& node) const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Rebuilds the style option the row is drawn with, so the style's own layout tells where the
    // icon and the text lie.
    option.rect = visualItemRect(&node);
    option.features |= QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay;
    option.decorationSize = iconSize();
    option.icon = node.icon(0);
    option.text = node.text(0);
    return option;
}

QRect TybTreeView::decorationRect(const TybTreeNode& node) const {
    const QStyleOptionViewItem option = itemOption(node);
    return style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
}

QRect TybTreeView::CheckImageRect(const TybTreeNode& node) const {
    const QRect decoration = decorationRect(node);
    // The check image is the left 16 pixels of the decoration; a press on the kind image beside it
    // toggles nothing.
    return {decoration.left(), decoration.top(), kImageSize, decoration.height()};
}

// The text with the margin the style draws it in; the blank rest of the row is no label.
QRect TybTreeView::LabelRect(const TybTreeNode& node) const {
    const QStyleOptionViewItem option = itemOption(node);
    const QRect text = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
    // The focus-frame margin plus one, on each side of the text width, capped at the text rect the
    // style gives.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, &option, this) + 1;
    const int width = option.fontMetrics.horizontalAdvance(option.text) + 2 * margin;
    return {text.left(), option.rect.top(), std::min(width, text.width()), option.rect.height()};
}

bool TybTreeView::onExpandButton(const QPoint& pos) const {
    const QTreeWidgetItem* item = itemAt(pos);
    // The expand button is drawn left of the item's rect, so any point of a parent row left of
    // that rect counts as the button.
    return item && item->childCount() > 0 && pos.x() < visualItemRect(item).left();
}

TybTreeNode* TybTreeView::checkImageNodeAt(const QPoint& pos) const {
    TybTreeNode* node = NodeAt(pos);
    return node && CheckImageRect(*node).contains(pos) ? node : nullptr;
}

void TybTreeView::mousePressEvent(QMouseEvent* event) {
    RunGuarded([&] {
        if (event->button() != Qt::LeftButton) return;
        if (TybTreeNode* node = checkImageNodeAt(event->position().toPoint())) {
            // The toggle is followed by the virtual UpdateDisplay: a contact makes its group
            // recount, and a group recounts its children.
            node->SetChecked(!node->GetChecked());
            node->UpdateDisplay();
        }
    });
    // Set only around the base handler, so the expansions it makes from the button pass
    // keepExpansion and later ones are reverted.
    expandAllowed_ = onExpandButton(event->position().toPoint());
    QTreeWidget::mousePressEvent(event);
    expandAllowed_ = false;
}

// The second press of a double click on a check image is a press like the first: it toggles
// again and is no double click of the node.
void TybTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && checkImageNodeAt(event->position().toPoint())) {
        mousePressEvent(event);
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

void TybTreeView::mouseReleaseEvent(QMouseEvent* event) {
    // The same window as in mousePressEvent, for expansions the base class makes on release.
    expandAllowed_ = onExpandButton(event->position().toPoint());
    QTreeWidget::mouseReleaseEvent(event);
    expandAllowed_ = false;
}

QList<TybTreeNode*> TreeNodes(const TybTreeView& tree) {
    QList<TybTreeNode*> nodes;
    // Depth-first over all items, skipping any that is not a TybTreeNode; the iterator takes a
    // non-const tree.
    for (QTreeWidgetItemIterator it(const_cast<TybTreeView*>(&tree)); *it; ++it)
        if (auto* node = dynamic_cast<TybTreeNode*>(*it)) nodes.append(node);
    return nodes;
}

}  // namespace yb
