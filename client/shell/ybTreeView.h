#pragma once

// The contact check tree: a read-only tree whose nodes carry a check mark as their image
// (ImageList2, the image index) and their kind as their state image (ImageList1). A press on
// the check image toggles the node; nodes expand and collapse only while the tree is filled
// or from their expand button.

#include <QHash>
#include <QIcon>
#include <QList>
#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace yb {

class TybTreeView;

// Check states as the image index gives them.
enum TybCheckState : int { csChecked = 0, csUnchecked = 1, csPartial = 2 };

class TybTreeNode : public QTreeWidgetItem {
public:
    // Image and selected index 0, then unchecked.
    explicit TybTreeNode(TybTreeView& tree);

    TybTreeView& TreeView() const { return *tree_; }

    int ImageIndex() const { return imageIndex_; }
    int SelectedIndex() const { return selectedIndex_; }
    void SetImageIndex(int index);
    void SetSelectedIndex(int index) { selectedIndex_ = index; }
    void SetStateIndex(int index);

    // The state the image index stands for; any other index raises EAssertionFailed.
    int CheckState() const;

    virtual bool GetChecked() const;
    virtual void SetChecked(bool checked);
    // Image and selected index of the state (-1 for a value that is no state).
    virtual void SetCheckState(int state);
    virtual void UpdateDisplay();
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}

    TybTreeNode* ParentNode() const { return dynamic_cast<TybTreeNode*>(parent()); }
    TybTreeNode* ChildNode(int index) const { return dynamic_cast<TybTreeNode*>(child(index)); }

protected:
    void refreshIcon();

private:
    TybTreeView* tree_;
    int imageIndex_ = 0;
    int selectedIndex_ = 0;
    int stateIndex_ = -1;
};

class TybContactorNode : public TybTreeNode {
public:
    TybContactorNode(TybTreeView& tree, int id, const QString& fullName, const QString& mobile);

    int Id = 0;
    QString Mobile;
    QString FullName;

    void UpdateDisplay() override;
};

class TybContactorGroupNode : public TybTreeNode {
public:
    // The node of the contacts in no group.
    static constexpr int kUngroupedId = 99999999;

    TybContactorGroupNode(TybTreeView& tree, int id, const QString& groupName);

    int Id = 0;
    QString GroupName;
    int MemberCount = -1;  // -1: the members are the child nodes
    // The search a node without child nodes was counted by: it stands for the matching
    // members only. Empty: all of them.
    QString SearchText;

    int GetMemberCount() const;
    bool IsFilled() const { return MemberCount == -1; }

    void SetChecked(bool checked) override;
    void UpdateDisplay() override;
    void EndUpdate() override { UpdateDisplay(); }

private:
    // "name (checked/members)".
    QString Caption(int checked, int members) const;
};

class TybSmsGroupNode : public TybTreeNode {
public:
    TybSmsGroupNode(TybTreeView& tree, int id, const QString& spCode, const QString& groupName);

    int Id = 0;
    QString SpCode;
    QString GroupName;

    bool GetChecked() const override { return false; }
    void SetChecked(bool) override {}
    void UpdateDisplay() override;
};

class TybSmsGroupsNode : public TybTreeNode {
public:
    TybSmsGroupsNode(TybTreeView& tree, const QString& caption);

    QString Caption;

    bool GetChecked() const override { return false; }
    void SetChecked(bool) override {}
    void UpdateDisplay() override {}
};

class TybTreeView : public QTreeWidget {
public:
    explicit TybTreeView(QWidget* parent = nullptr);

    int CheckedImageIndex = 1;
    int UncheckedImageIndex = 0;
    int PartialImageIndex = 2;

    // ImageList2: the check images; ImageList1: the kind images (state images).
    void SetImages(QList<QIcon> images);
    void SetStateImages(QList<QIcon> images);

    bool Filling() const { return filling_; }
    // Updates of the tree are off between the two.
    void BeginFill();
    void EndFill();

    // The node takes its place with its own text and images.
    void AddTopNode(TybTreeNode* node);
    void AddChildNode(TybTreeNode* node, TybTreeNode* parent);
    TybTreeNode* TopNode(int index) const;
    // The node at a point of the viewport, or null.
    TybTreeNode* NodeAt(const QPoint& pos) const;
    // Where the node's check image and its label lie in the viewport.
    QRect CheckImageRect(const TybTreeNode& node) const;
    QRect LabelRect(const TybTreeNode& node) const;

    // The row icon of a node: check image and kind image side by side.
    QIcon RowIcon(int imageIndex, int stateIndex);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QStyleOptionViewItem itemOption(const TybTreeNode& node) const;
    QRect decorationRect(const TybTreeNode& node) const;
    TybTreeNode* checkImageNodeAt(const QPoint& pos) const;
    bool onExpandButton(const QPoint& pos) const;
    void keepExpansion(QTreeWidgetItem* item, bool expanded);

    QList<QIcon> images_;
    QList<QIcon> stateImages_;
    QHash<qint64, QIcon> rowIcons_;
    bool filling_ = false;
    bool expandAllowed_ = false;
    bool restoring_ = false;
};

// Every node of the tree in tree order (parents before their children).
QList<TybTreeNode*> TreeNodes(const TybTreeView& tree);

}  // namespace yb
