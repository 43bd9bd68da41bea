/*
 * An editor widget for an ordered list of transformation steps, held in FData and shown as a
 * one-column tree list. Buttons, context-menu actions, keyboard shortcuts and double-click all run
 * their command through RunGuarded. The commands that add, delete, move, clear or replace steps
 * wrap their FData change in BeginUpdate/EndUpdate. FData's change callback lands in DataChanged,
 * which rebuilds the rows and re-selects the same step by its address. Changing and Changed
 * bracket each outermost update, and the selection decides which buttons UpdateButtons enables.
 */
#include "plankat/ui/TransformControl.h"

#include "plankat/geometry/CoordSpace.h"
#include "plankat/ui/Messages.h"
#include "plankat/ui/QtText.h"
#include "plankat/ui/TransformItemDialog.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Plankat {

namespace {

// Kind codes passed to AddItem, index for index with cAddCaptions. Both the button panel and the
// Add submenu pair them by the same loop index, so the two tables must stay in the same order.
const char* const cKindCodes[] = {"T", "S", "R", "Shear"};
const char* const cAddCaptions[] = {"Смещение", "Увел./Сжат.", "Поворот", "Сдвиг"};

} // namespace

QString TTransformControl::ClipboardMimeType()
{
    // The same type string is used to write the payload in CopyToClipboard and to look it up in
    // PasteFromClipboard, so copy and paste always agree on the format.
    return QStringLiteral("application/x-") + QString::fromLatin1(cTransformDataClipboardFormat);
}

TTransformControl::TTransformControl(QWidget* aParent) : QWidget(aParent), FList(new QTreeWidget(this)), FMenu(new QMenu(this))
{
    // Every change of FData ends up in DataChanged. The destructor clears this callback again.
    FData.SetOnChanged([this] { DataChanged(); });
    resize(300, 265);

    FList->setColumnCount(1);
    FList->setHeaderLabels({QStringLiteral("Трансформация")});
    FList->header()->setStretchLastSection(true);
    FList->setRootIsDecorated(false);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FList, &QWidget::customContextMenuRequested, this, &TTransformControl::ShowContextMenu);
    connect(FList, &QTreeWidget::itemDoubleClicked, this, [this] { RunGuarded(this, [this] { EditSelected(); }); });
    connect(FList, &QTreeWidget::itemSelectionChanged, this, &TTransformControl::UpdateButtons);

    // The button panel of the classic layout: 72 × 23 buttons in three groups, wider when the text needs it.
    auto* panel = new QWidget(this);
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(4, 10, 4, 4);
    panelLayout->setSpacing(2);
    // The code is copied into each lambda by value, because the local string goes out of scope
    // after each iteration.
    for (int i = 0; i < 4; ++i) {
        const std::string code = cKindCodes[i];
        panelLayout->addWidget(AddButton(cAddCaptions[i], [this, code] { AddItem(code); }));
    }
    panelLayout->addSpacing(10);
    panelLayout->addWidget(FEditButton = AddButton("Изменить", [this] { EditSelected(); }));
    panelLayout->addWidget(FDeleteButton = AddButton("Удалить", [this] { DeleteSelected(false); }));
    panelLayout->addWidget(FClearButton = AddButton("Очистить", [this] { Clear(); }));
    panelLayout->addSpacing(10);
    panelLayout->addWidget(FUpButton = AddButton("Поднять", [this] { MoveSelected(-1); }));
    panelLayout->addWidget(FDownButton = AddButton("Опустить", [this] { MoveSelected(1); }));
    panelLayout->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FList, 1);
    layout->addWidget(panel);

    QMenu* add = FMenu->addMenu(QStringLiteral("Добавить"));
    add->menuAction()->setShortcut(QKeySequence(Qt::Key_Insert));
    for (int i = 0; i < 4; ++i) {
        const std::string code = cKindCodes[i];
        AddAction(add, cAddCaptions[i], {}, [this, code] { AddItem(code); });
    }
    // Insert opens the first step kind's dialog from the keyboard: the submenu itself has no action.
    AddAction(nullptr, "Добавить", QKeySequence(Qt::Key_Insert), [this, add] {
        add->popup(FList->viewport()->mapToGlobal(FList->visualItemRect(FList->currentItem()).bottomLeft()));
    });
    FMenu->addSeparator();
    // Enter of the main block and of the keypad alike.
    AddAction(FMenu, "Изменить", QKeySequence(Qt::Key_Return), [this] { EditSelected(); })
        ->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    // The Delete key asks for confirmation first. The "Удалить" button passes false and deletes
    // without asking.
    AddAction(FMenu, "Удалить", QKeySequence(Qt::Key_Delete), [this] { DeleteSelected(true); });
    AddAction(FMenu, "Очистить", {}, [this] { Clear(); });
    FMenu->addSeparator();
    AddAction(FMenu, "Поднять", QKeySequence(Qt::CTRL | Qt::Key_Up), [this] { MoveSelected(-1); });
    AddAction(FMenu, "Опустить", QKeySequence(Qt::CTRL | Qt::Key_Down), [this] { MoveSelected(1); });
    FMenu->addSeparator();
    AddAction(FMenu, "Копировать в буфер", QKeySequence(Qt::CTRL | Qt::Key_C), [this] { CopyToClipboard(); });
    AddAction(FMenu, "Вставить из буфера", QKeySequence(Qt::CTRL | Qt::Key_P), [this] { PasteFromClipboard(); });
    // The list starts empty with no selection, so Edit, Delete, Clear, Up and Down all start
    // disabled.
    UpdateButtons();
}

TTransformControl::~TTransformControl()
{
    // The flag is set first, so that anything reaching DataChanged, BeginUpdate or EndUpdate
    // during teardown emits no signals. The callback is then cleared, so FData, a member destroyed
    // after this body, can no longer call back into the widget.
    FDestroying = true;
    FData.SetOnChanged({});
}

QPushButton* TTransformControl::AddButton(const char* aCaption, const std::function<void()>& anAction)
{
    auto* button = new QPushButton(QString::fromUtf8(aCaption), this);
    button->setObjectName(QString::fromUtf8(aCaption));
    // 72 × 23 at least, wider when the text needs it.
    button->setMinimumSize(std::max(72, button->sizeHint().width()), std::max(23, button->sizeHint().height()));
    // Keeps the button from becoming a dialog's default button when the control sits inside a
    // dialog.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, [this, anAction] { RunGuarded(this, anAction); });
    return button;
}

QAction* TTransformControl::AddAction(QMenu* aMenu, const char* aCaption, const QKeySequence& aShortcut,
                                      const std::function<void()>& anAction)
{
    auto* action = new QAction(QString::fromUtf8(aCaption), this);
    // Each action is owned by the control and always added to the list. With
    // WidgetWithChildrenShortcut its shortcut fires through the list even when the action is not
    // in any menu.
    action->setShortcut(aShortcut);
    // Shortcuts work while the list has the focus.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(action, &QAction::triggered, this, [this, anAction] { RunGuarded(this, anAction); });
    if (aMenu)
        aMenu->addAction(action);
    FList->addAction(action);
    return action;
}

void TTransformControl::ShowContextMenu(const QPoint& aPosition)
{
    // Button states are refreshed before the menu pops up. The position arrives in the list
    // viewport's coordinates, so it is mapped from the viewport.
    UpdateButtons();
    FMenu->popup(FList->viewport()->mapToGlobal(aPosition));
}

void TTransformControl::BeginUpdate()
{
    // Only the outermost call does the work: it resets FChanged, emits Changing, freezes painting
    // and opens FData's update; nested calls only count. For example, Begin, Begin, End, End gives
    // one Changing and at most one Changed, at the last End.
    if (FUpdateCount++ == 0) {
        FChanged = false;
        if (!FDestroying)
            emit Changing();
        FList->setUpdatesEnabled(false);
        FData.BeginUpdate();
    }
}

void TTransformControl::EndUpdate()
{
    // An unbalanced EndUpdate is ignored, so the count never goes negative.
    if (FUpdateCount <= 0)
        return;
    if (FUpdateCount > 1) {
        --FUpdateCount;
        return;
    }
    // The data's deferred change arrives while the count is still held.
    FData.EndUpdate();
    FUpdateCount = 0;
    FList->setUpdatesEnabled(true);
    // Changed goes out only if DataChanged ran since the outermost BeginUpdate. An update that
    // changed nothing emits Changing but no Changed.
    if (FChanged && !FDestroying)
        emit Changed();
    FChanged = false;
}

void TTransformControl::DataChanged()
{
    if (FDestroying)
        return;
    FChanged = true;
    // The selection is remembered by the item's address stored in the row, not by its index,
    // because moves and deletes shift indexes. The address is only compared in RebuildRows and
    // never dereferenced. If that item is gone, no row gets selected.
    const int row = SelectedIndex();
    const TTransformItem* selected = nullptr;
    if (row >= 0)
        selected = reinterpret_cast<const TTransformItem*>(FList->topLevelItem(row)->data(0, Qt::UserRole).value<quintptr>());
    RebuildRows(selected);
    // A change outside an update is one update of its own.
    if (FUpdateCount == 0) {
        emit Changing();
        emit Changed();
        FChanged = false;
    }
}

void TTransformControl::RebuildRows(const TTransformItem* aSelect)
{
    // All rows are recreated from FData. Each row stores its item's address under Qt::UserRole for
    // DataChanged to find later.
    FList->clear();
    int select = -1;
    int widest = 0;
    for (int i = 0; i < FData.Count(); ++i) {
        const TTransformItem& item = FData.Items(i);
        auto* row = new QTreeWidgetItem(FList, {ToQString(item.GetCaption())});
        row->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(&item)));
        row->setToolTip(0, row->text(0));
        widest = std::max(widest, FList->fontMetrics().horizontalAdvance(row->text(0)));
        if (&item == aSelect)
            select = i;
    }
    // The list grows so that captions are not cut (within reason; the hint shows any longer one).
    const int frame = 2 * FList->frameWidth() + FList->verticalScrollBar()->sizeHint().width() + 12;
    FList->setMinimumWidth(std::min(widest + frame, 640));
    SetSelectedIndex(select);
}

void TTransformControl::UpdateButtons()
{
    // Edit and Delete need a selection, Up needs a row above, Down a row below, and Clear needs
    // any steps. For example, with count 3 and row 2, Up is enabled and Down is not, because 2 < 2
    // is false.
    const int row = SelectedIndex();
    const int count = FData.Count();
    FEditButton->setEnabled(row >= 0);
    FDeleteButton->setEnabled(row >= 0);
    FClearButton->setEnabled(count > 0);
    FUpButton->setEnabled(row > 0);
    FDownButton->setEnabled(row >= 0 && row < count - 1);
}

int TTransformControl::SelectedIndex() const
{
    const QList<QTreeWidgetItem*> selected = FList->selectedItems();
    // The list is in single-selection mode, so at most one item is selected; with none the result
    // is -1.
    return selected.isEmpty() ? -1 : FList->indexOfTopLevelItem(selected.first());
}

void TTransformControl::SetSelectedIndex(int anIndex)
{
    // Any index out of range, -1 included, leaves nothing selected; the buttons are refreshed
    // either way.
    QTreeWidgetItem* row = anIndex >= 0 && anIndex < FList->topLevelItemCount() ? FList->topLevelItem(anIndex) : nullptr;
    FList->clearSelection();
    if (row) {
        FList->setCurrentItem(row);
        row->setSelected(true);
        FList->scrollToItem(row);
    }
    UpdateButtons();
}

void TTransformControl::Clear()
{
    BeginUpdate();
    FData.Clear();
    EndUpdate();
}

void TTransformControl::SetData(const TTransformData& aData)
{
    BeginUpdate();
    FData.Assign(aData);
    EndUpdate();
}

void TTransformControl::GetData(TTransformData& aData) const { aData.Assign(FData); }

void TTransformControl::GetTransform(TCoordSpace& aTransform) const
{
    aTransform.Reset();
    FData.AddToCoordSpace(aTransform);
}

void TTransformControl::LoadFromStream(std::istream& aStream)
{
    BeginUpdate();
    // If loading throws, the update is closed before rethrowing. This keeps the count from staying
    // raised and still lets Changed report the steps read so far.
    try {
        FData.LoadFromStream(aStream);
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TTransformControl::SaveToStream(std::ostream& aStream) const { FData.SaveToStream(aStream); }

bool TTransformControl::AddItem(const std::string& aKindCode)
{
    // The new step is edited on a temporary item. Only when the user confirms is a copy added to
    // FData; cancelling leaves FData untouched. The new row is then found by the added item's
    // address, and focus returns to the list so the list shortcuts work right away.
    std::unique_ptr<TTransformItem> item = CreateTransformItemByType(aKindCode);
    TTransformItemDialog dialog(this, *item);
    if (!dialog.Execute())
        return false;
    BeginUpdate();
    const TTransformItem& added = FData.Add(item->CreateCopy());
    EndUpdate();
    SetSelectedIndex(FData.IndexOf(&added));
    FList->setFocus();
    return true;
}

bool TTransformControl::EditSelected()
{
    const int row = SelectedIndex();
    if (row < 0)
        return false;
    // The dialog writes the values only when the user confirms them.
    TTransformItemDialog dialog(this, FData.Items(row));
    const bool confirmed = dialog.Execute();
    SetSelectedIndex(row);
    return confirmed;
}

void TTransformControl::DeleteSelected(bool anAsk)
{
    const int row = SelectedIndex();
    if (row < 0)
        return;
    if (anAsk && !AskYesNo(this, "Удалить элемент?", "Предупреждение"))
        return;
    BeginUpdate();
    FData.Delete(row);
    EndUpdate();
    // The selection stays at the same index, which now holds the following step, or moves to the
    // new last step. For example, with 3 steps, deleting row 2 selects min(2, 1) = 1; emptying the
    // list passes -1.
    SetSelectedIndex(std::min(row, FData.Count() - 1));
}

void TTransformControl::MoveSelected(int aDirection)
{
    const int row = SelectedIndex();
    const int other = row + aDirection;
    // For example, row 0 with direction -1 gives other -1, and the call does nothing, matching the
    // disabled Up button.
    if (row < 0 || other < 0 || other >= FData.Count())
        return;
    BeginUpdate();
    FData.Exchange(row, other);
    EndUpdate();
    SetSelectedIndex(other);
}

void TTransformControl::CopyToClipboard() const
{
    // The clipboard gets two formats: the private payload that PasteFromClipboard reads, and, when
    // TryDescribeMatrix succeeds, plain text of the composed matrix. QClipboard takes ownership of
    // the QMimeData.
    const std::string payload = TransformDataToClipboard(FData);
    auto* mime = new QMimeData;
    mime->setData(ClipboardMimeType(), QByteArray(payload.data(), qsizetype(payload.size())));
    std::string text;
    if (TryDescribeMatrix(FData.ToMatrix(), text))
        mime->setText(ToQString(text));
    QApplication::clipboard()->setMimeData(mime);
}

void TTransformControl::PasteFromClipboard()
{
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    // Without the private format, an empty payload is passed on to TransformDataFromClipboard.
    const QByteArray bytes = mime && mime->hasFormat(ClipboardMimeType()) ? mime->data(ClipboardMimeType()) : QByteArray();
    // Read into a list of its own first: a bad payload leaves the control's list as it was.
    TTransformData pasted;
    TransformDataFromClipboard(std::string(bytes.constData(), size_t(bytes.size())), pasted);
    // The whole list is replaced as one update.
    SetData(pasted);
}

} // namespace Plankat
