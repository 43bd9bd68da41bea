/*
 * Exposes a TTreeViewModel's shown nodes as a Qt item model for one QTreeView. Every index carries
 * its node as the internal pointer. Top-level rows come from ShownItems, deeper rows from the
 * parent's FShownChilds, and a node's row is its FShownIndex. BeginUpdate/EndUpdate reset the
 * whole Qt model and then reapply the stored expanded states, while expand and collapse by the
 * user are written back into the model. TClassifierTreeView adds a signal for clicks on a row's
 * icon.
 */
#include "plankat/ui/TreeViewControl.h"

#include "plankat/ui/QtText.h"

#include <QFont>
#include <QMouseEvent>
#include <QStyle>

namespace Plankat {

TTreeViewControl::TTreeViewControl(TTreeViewModel& aModel, QTreeView& aView, QObject* aParent)
    : QAbstractItemModel(aParent), FModel(aModel), FView(aView)
{
    // By default, a node is drawn bold when the model's filter says so.
    FBoldRule = [this](const TTreeViewNode& aNode) { return FModel.IsBoldByFilter(aNode); };
    // The control registers itself with the model. The destructor unregisters only if it is still
    // the registered control, so a control registered later stays attached.
    FModel.SetControl(this);
    FView.setModel(this);
    connect(&FView, &QTreeView::expanded, this, [this](const QModelIndex& i) { ViewExpanded(i, true); });
    connect(&FView, &QTreeView::collapsed, this, [this](const QModelIndex& i) { ViewExpanded(i, false); });
}

TTreeViewControl::~TTreeViewControl()
{
    if (FModel.Control() == this)
        FModel.SetControl(nullptr);
}

TTreeViewNode* TTreeViewControl::NodeOf(const QModelIndex& anIndex) const
{
    return anIndex.isValid() ? static_cast<TTreeViewNode*>(anIndex.internalPointer()) : nullptr;
}

QModelIndex TTreeViewControl::IndexOf(const TTreeViewNode& aNode) const
{
    // A hidden node gives an invalid index. The row is FShownIndex, which must equal the node's
    // position in its parent's shown list for index and parent to agree.
    if (!aNode.Shown())
        return {};
    return createIndex(aNode.FShownIndex, 0, const_cast<TTreeViewNode*>(&aNode));
}

void TTreeViewControl::InvalidateAll() { FView.viewport()->update(); }

void TTreeViewControl::BeginUpdate() { beginResetModel(); }

void TTreeViewControl::EndUpdate()
{
    endResetModel();
    // A model reset makes the view forget expansion, so the stored states are reapplied after
    // every update.
    ApplyExpanded();
}

void TTreeViewControl::ApplyExpanded()
{
    // setExpanded emits expanded and collapsed. The flag makes ViewExpanded ignore them, so
    // reapplying does not write the same states back or call FOnExpandedChanged.
    FApplying = true;
    FModel.VisitNodes([this](TTreeViewNode& aNode) {
        if (aNode.Shown() && !aNode.FShownChilds.empty())
            FView.setExpanded(IndexOf(aNode), aNode.FExpanded);
    });
    FApplying = false;
}

void TTreeViewControl::ViewExpanded(const QModelIndex& anIndex, bool aValue)
{
    TTreeViewNode* node = NodeOf(anIndex);
    if (!node || FApplying)
        return;
    FModel.SetExpanded(*node, aValue);
    if (FOnExpandedChanged)
        FOnExpandedChanged(*node);
}

void TTreeViewControl::NodeChanged(TTreeViewNode& aNode)
{
    QModelIndex i = IndexOf(aNode);
    emit dataChanged(i, i);
}

void TTreeViewControl::ScrollToNode(TTreeViewNode& aNode) { FView.scrollTo(IndexOf(aNode)); }

void TTreeViewControl::SetSelected(TTreeViewNode& aNode) { FView.setCurrentIndex(IndexOf(aNode)); }

QModelIndex TTreeViewControl::index(int aRow, int aColumn, const QModelIndex& aParent) const
{
    // The model has one column; any other column or a negative row gives no index.
    if (aColumn != 0 || aRow < 0)
        return {};
    TTreeViewNode* parent = NodeOf(aParent);
    const std::vector<TTreeViewNode*>& rows = parent ? parent->FShownChilds : FModel.ShownItems();
    if (size_t(aRow) >= rows.size())
        return {};
    return createIndex(aRow, 0, rows[size_t(aRow)]);
}

QModelIndex TTreeViewControl::parent(const QModelIndex& anIndex) const
{
    TTreeViewNode* node = NodeOf(anIndex);
    return node && node->FParent ? IndexOf(*node->FParent) : QModelIndex();
}

int TTreeViewControl::rowCount(const QModelIndex& aParent) const
{
    // As Qt expects, only column 0 has children.
    if (aParent.column() > 0)
        return 0;
    TTreeViewNode* parent = NodeOf(aParent);
    return int(parent ? parent->FShownChilds.size() : FModel.ShownItems().size());
}

int TTreeViewControl::columnCount(const QModelIndex&) const { return 1; }

QVariant TTreeViewControl::data(const QModelIndex& anIndex, int aRole) const
{
    TTreeViewNode* node = NodeOf(anIndex);
    if (!node)
        return {};
    switch (aRole) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return ToQString(node->Caption());
    case Qt::DecorationRole: {
        int image = node->ImageIndex();
        // An image index outside FImages, -1 for example, gives no icon.
        if (image >= 0 && size_t(image) < FImages.size())
            return FImages[size_t(image)];
        return {};
    }
    case Qt::CheckStateRole:
        // Check boxes appear only when FOnCheck is set. The three node states map to Qt's three
        // check states.
        if (!FOnCheck)
            return {};
        return node->FCheckState == ncsChecked         ? Qt::Checked
               : node->FCheckState == ncsIndeterminate ? Qt::PartiallyChecked
                                                       : Qt::Unchecked;
    case Qt::FontRole:
        if (FBoldRule && FBoldRule(*node)) {
            QFont font = FView.font();
            font.setBold(true);
            return font;
        }
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags TTreeViewControl::flags(const QModelIndex& anIndex) const
{
    Qt::ItemFlags flags = QAbstractItemModel::flags(anIndex);
    if (FOnCheck && anIndex.isValid())
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

bool TTreeViewControl::setData(const QModelIndex& anIndex, const QVariant& aValue, int aRole)
{
    TTreeViewNode* node = NodeOf(anIndex);
    if (!node || !FOnCheck || aRole != Qt::CheckStateRole)
        return false;
    // The node's state is not changed here; FOnCheck gets the decision. Any value other than
    // Unchecked, PartiallyChecked included, is passed as checked.
    FOnCheck(*node, aValue.toInt() != Qt::Unchecked);
    return true;
}

// ---- a tree view with image clicks ----
QRect TClassifierTreeView::ImageRect(const QModelIndex& anIndex) const
{
    if (!anIndex.isValid())
        return {};
    // The style option the view would paint this index with is rebuilt, so that the style can
    // report where the icon is drawn.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(anIndex);
    option.index = anIndex;
    option.features |= QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay;
    option.icon = qvariant_cast<QIcon>(anIndex.data(Qt::DecorationRole));
    option.text = anIndex.data(Qt::DisplayRole).toString();
    return style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
}

void TClassifierTreeView::mousePressEvent(QMouseEvent* anEvent)
{
    const QPoint pos = anEvent->position().toPoint();
    // The hit index is taken before the base handler runs. The signal is emitted after it, so the
    // click's selection is already in place.
    const QModelIndex index = indexAt(pos);
    QTreeView::mousePressEvent(anEvent);
    if (anEvent->button() == Qt::LeftButton && index.isValid() && ImageRect(index).contains(pos))
        emit ImageClicked(index);
}

} // namespace Plankat
