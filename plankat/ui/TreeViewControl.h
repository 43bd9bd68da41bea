#pragma once
// A QTreeView showing a toolkit-free TTreeViewModel: the item model of its shown nodes (caption,
// image, bold font, check box) and the two-way bookkeeping of expanded nodes.
#include "plankat/support/TreeViewModel.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QTreeView>

#include <functional>
#include <vector>

namespace Plankat {

class TTreeViewControl : public QAbstractItemModel, public ITreeViewControl {
    Q_OBJECT
public:
    // Binds the model to the view (both outlive the control's use; the view gets this item model).
    TTreeViewControl(TTreeViewModel& aModel, QTreeView& aView, QObject* aParent = nullptr);
    ~TTreeViewControl() override;

    // Images by the nodes' image index.
    std::vector<QIcon> FImages;
    // Bold drawing; by default the model's filter rule.
    std::function<bool(const TTreeViewNode&)> FBoldRule;
    // Called after the user expanded or collapsed a node (not for the control's own changes).
    std::function<void(TTreeViewNode&)> FOnExpandedChanged;
    // Set: every row shows its node's check state and the user's click on the box calls this (the
    // model then reports the nodes it changed). Not set: no check boxes.
    std::function<void(TTreeViewNode&, bool)> FOnCheck;

    TTreeViewNode* NodeOf(const QModelIndex& anIndex) const;
    QModelIndex IndexOf(const TTreeViewNode& aNode) const;
    // Repaints every visible row.
    void InvalidateAll();

    // ITreeViewControl
    void BeginUpdate() override;
    void EndUpdate() override;
    void NodeChanged(TTreeViewNode& aNode) override;
    void ScrollToNode(TTreeViewNode& aNode) override;
    void SetSelected(TTreeViewNode& aNode) override;

    // QAbstractItemModel
    QModelIndex index(int aRow, int aColumn, const QModelIndex& aParent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& anIndex) const override;
    int rowCount(const QModelIndex& aParent = QModelIndex()) const override;
    int columnCount(const QModelIndex& aParent = QModelIndex()) const override;
    QVariant data(const QModelIndex& anIndex, int aRole) const override;
    Qt::ItemFlags flags(const QModelIndex& anIndex) const override;
    bool setData(const QModelIndex& anIndex, const QVariant& aValue, int aRole) override;

private:
    void ApplyExpanded();
    void ViewExpanded(const QModelIndex& anIndex, bool aValue);

    TTreeViewModel& FModel;
    QTreeView& FView;
    bool FApplying = false;
};

// A tree view whose rows report clicks on their image (the panel and the export wizard toggle a
// node's visibility in the map view with it).
class TClassifierTreeView : public QTreeView {
    Q_OBJECT
public:
    using QTreeView::QTreeView;
    // Where the row's image is drawn (empty for an invalid index).
    QRect ImageRect(const QModelIndex& anIndex) const;

signals:
    void ImageClicked(const QModelIndex& anIndex);

protected:
    void mousePressEvent(QMouseEvent* anEvent) override;
};

} // namespace Plankat
