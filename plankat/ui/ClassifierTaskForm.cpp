/*
 * Builds the task panel. A stacked page control holds a start page and the classifier page, which
 * is the one shown; the classifier page has the toolbar, the filter edit and the tree. The
 * constructor wires the tree model, its control, the expand-state prefs, a group filter holding
 * the word filter and a delayed repaint event. Every toolbar handler runs through Guarded, so an
 * exception becomes a message box. The assembler sets the public pointers and FActions, then calls
 * InitializeForm; FinalizeForm drops the references and reloads.
 */
#include "plankat/ui/ClassifierTaskForm.h"

#include "plankat/classifier/ZemisLink.h"
#include "plankat/tree/ObjectSearch.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/hostbuild/PlankatFacade.h"
#include "plankat/ui/DelayedEvent.h"
#include "plankat/ui/PanelIcons.h"
#include "plankat/ui/QtText.h"
#include "plankat/ui/SearchObjectForm.h"
#include "plankat/ui/TreeViewControl.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace Plankat {

namespace {
const char* const cMessageTitle = "Планкат";

// Gives null both for a null node and for a node that is not a meta-class node.
TMetaClassViewNode* ClassNode(TTreeViewNode* aNode) { return dynamic_cast<TMetaClassViewNode*>(aNode); }
} // namespace

// ---- form ----

TClassifierTaskForm::TClassifierTaskForm(QWidget* aParent) : QWidget(aParent)
{
    setObjectName("ClassifierTaskForm");
    // Closing the window deletes the form, so its destructor runs on close.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(670, 454);
    // The toolbar later picks icons from this vector by each action's data value (0 to 9), so the
    // vector must have at least ten entries.
    const std::vector<QIcon> images = PanelImages();

    PageControl = new QStackedWidget(this);
    auto* startPage = new QWidget;
    startPage->setObjectName("StartTabSheet");
    auto* startInfo = new QLabel("Модуль для работы с классификатором Планкат. Для работы требуется Земис версии не менее 4.8.3", startPage);
    startInfo->setObjectName("StartInfoPanel");
    startInfo->setWordWrap(true);
    startInfo->setAlignment(Qt::AlignCenter);
    (new QVBoxLayout(startPage))->addWidget(startInfo);
    auto* classifierPage = new QWidget;
    classifierPage->setObjectName("ClassifierTabSheet");
    PageControl->addWidget(startPage);
    PageControl->addWidget(classifierPage);
    // The start page stays at index 0 and is never made current here.
    PageControl->setCurrentWidget(classifierPage);

    ToolBar = new QToolBar(classifierPage);
    ToolBar->setObjectName("ToolBar");
    ToolBar->setIconSize(QSize(16, 16));
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    EditParametersToolButton = AddButton("EditParametersToolButton", "Параметры", 0, [this] { EditParameters(); });
    ToolBar->addSeparator();
    // The status buttons start checked; toggling one adds its status to, or removes it from, the
    // facade's filter.
    ExistingStatusToolButton = AddStatusButton("ExistingStatusToolButton", "Существующие объекты", 1, dosExisting);
    PlannedForPlacementToolButton =
        AddStatusButton("PlannedForPlacementToolButton", "Планируемый к размещению", 2, dosPlannedForPlacement);
    PlannedForReconstructionToolButton =
        AddStatusButton("PlannedForReconstructionToolButton", "Планируемый к реконструкции", 3, dosPlannedForReconstruction);
    PlannedToBeEliminatedToolButton =
        AddStatusButton("PlannedToBeEliminatedToolButton", "Планируемый к ликвидации", 4, dosPlannedToBeEliminated);
    ToolBar->addSeparator();
    // A button that calls its action when one is set.
    auto action = [this](std::function<void()> TTaskFormActions::*anAction) {
        return [this, anAction] {
            if (FActions.*anAction)
                (FActions.*anAction)();
        };
    };
    ExportToolButton = AddButton("ExportToolButton", "Экспорт", 5, action(&TTaskFormActions::OnExport));
    ImportToolButton = AddButton("ImportToolButton", "Импорт", 9, action(&TTaskFormActions::OnImport));
    DataCheckToolButton = AddButton("DataCheckToolButton", "Проверка данных", 6, action(&TTaskFormActions::OnDataCheck));
    AutoFillObjectsToolButton =
        AddButton("AutoFillObjectsToolButton", "Заполнение идентификаторов", 7, action(&TTaskFormActions::OnAutoFill));
    SearchObjectToolButton = AddButton("SearchObjectToolButton", "Поиск объекта", 8, [this] { SearchObject(); });
    // Separators get an empty icon instead of being looked up in images.
    for (QAction* a : ToolBar->actions())
        a->setIcon(a->isSeparator() ? QIcon() : images[size_t(a->data().toInt())]);

    FilterEdit = new QLineEdit(classifierPage);
    FilterEdit->setObjectName("FilterEdit");
    FilterEdit->setPlaceholderText("Фильтр");
    FilterEdit->addAction(FilterImage(), QLineEdit::TrailingPosition);

    ClassifierTree = new TClassifierTreeView(classifierPage);
    ClassifierTree->setObjectName("ClassifierTree");
    ClassifierTree->setHeaderHidden(true);
    ClassifierTree->setUniformRowHeights(true);
    ClassifierTree->setIconSize(QSize(16, 16));
    // Long captions are scrolled to, never cut.
    ClassifierTree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ClassifierTree->header()->setStretchLastSection(false);
    ClassifierTree->setTextElideMode(Qt::ElideNone);

    auto* pageLayout = new QVBoxLayout(classifierPage);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(2);
    pageLayout->addWidget(ToolBar);
    pageLayout->addWidget(FilterEdit);
    pageLayout->addWidget(ClassifierTree, 1);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName("StatusBar");
    StatusBar->setSizeGripEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PageControl, 1);
    layout->addWidget(StatusBar);

    // The tree: prefs, model, control, filters, delayed repaint.
    FTreeViewPrefs = std::make_shared<TClassifierTreePrefs>();
    FTreeViewModel = std::make_unique<TClassifierTreeViewModel>();
    // The control is parented to the form, and the destructor deletes it explicitly before the
    // model.
    FTreeViewControl = new TTreeViewControl(*FTreeViewModel, *ClassifierTree, this);
    FTreeViewControl->FImages = images;
    FTreeViewControl->FBoldRule = [this](const TTreeViewNode& aNode) { return IsBold(aNode); };
    // While ReloadTree sets FSuspendChangePrefs, rebuilding the tree writes no expanded flags, so
    // the saved state is not overwritten.
    FTreeViewControl->FOnExpandedChanged = [this](TTreeViewNode& aNode) {
        if (!FSuspendChangePrefs)
            Guarded([&] { FTreeViewPrefs->SetExpanded(ClassNode(&aNode), aNode.FExpanded); });
    };
    FTreeViewFilter = std::make_shared<TGroupTreeViewFilter>();
    FTextFilter = std::make_shared<TClassiferWordFilter>();
    // The model sees only the group filter; the word filter takes part as one of its registered
    // filters.
    FTreeViewFilter->RegisterFilter(FTextFilter);
    FTreeViewModel->SetFilter(FTreeViewFilter);
    FAsyncTreeInvalidateEvent = new TDelayedEvent([this] { InvalidateTreeView(); }, this);

    connect(FilterEdit, &QLineEdit::textChanged, this,
            [this](const QString& aText) { Guarded([&] { FTextFilter->SetText(ToUtf8(aText)); }); });
    connect(ClassifierTree, &TClassifierTreeView::ImageClicked, this, &TClassifierTaskForm::NodeImageClicked);
    connect(ClassifierTree, &QTreeView::doubleClicked, this, &TClassifierTaskForm::NodeDoubleClicked);
}

TClassifierTaskForm::~TClassifierTaskForm()
{
    // The control goes before the model it shows.
    delete FTreeViewControl;
    // QObject children are deleted only in the base class destructor, after members such as the
    // model are gone. Without this order, the control would outlive the model.
    FTreeViewModel.reset();
}

QAction* TClassifierTaskForm::AddButton(const char* aName, const char* aCaption, int anImage, std::function<void()> aClick)
{
    QAction* action = ToolBar->addAction(QString::fromUtf8(aCaption));
    action->setObjectName(aName);
    action->setData(anImage);
    // The handler is moved into the slot, and each trigger runs it under Guarded.
    connect(action, &QAction::triggered, this, [this, aClick = std::move(aClick)] { Guarded(aClick); });
    return action;
}

QAction* TClassifierTaskForm::AddStatusButton(const char* aName, const char* aCaption, int anImage, TDataObjectStatus aStatus)
{
    QAction* action = ToolBar->addAction(QString::fromUtf8(aCaption));
    action->setObjectName(aName);
    action->setData(anImage);
    action->setCheckable(true);
    // Checked before the toggled connection exists, so setting the start state raises no
    // StatusToggled.
    action->setChecked(true);
    connect(action, &QAction::toggled, this,
            [this, aStatus](bool aDown) { Guarded([&] { StatusToggled(aStatus, aDown); }); });
    return action;
}

void TClassifierTaskForm::Guarded(const std::function<void()>& aHandler)
{
    // Only std::exception is caught; other exceptions pass on to the caller.
    try {
        aHandler();
    } catch (const std::exception& e) {
        QMessageBox::critical(this, cMessageTitle, QString::fromUtf8(e.what()));
    }
}

void TClassifierTaskForm::InitializeForm()
{
    FTreeViewModel->FAPIHelper = FApiHelper;
    FTreeViewModel->FClassifier = FClassifier;
    // The preference scope goes into the tree prefs before the model receives them. Nothing is
    // reloaded here; ReloadTree does that.
    FTreeViewPrefs->FPrefs = FPrefs;
    FTreeViewModel->FPrefs = FTreeViewPrefs;
}

void TClassifierTaskForm::FinalizeForm()
{
    FTreeViewModel->FClassifier = nullptr;
    FTreeViewModel->FPrefs = nullptr;
    FTreeViewPrefs->FPrefs = nullptr;
    // Reloads with no classifier or prefs so the tree drops its content; FAPIHelper is left as it
    // was.
    FTreeViewModel->Reload();
}

void TClassifierTaskForm::ReloadTree()
{
    FSuspendChangePrefs = true;
    // The catch restores the flag before rethrowing, so a failed reload does not leave
    // expanded-state saving switched off. An empty tree selects nothing.
    try {
        FTreeViewModel->Reload();
        if (!FTreeViewModel->ShownItems().empty()) {
            TTreeViewNode& first = *FTreeViewModel->ShownItems().front();
            FTreeViewModel->SetSelected(first);
            FTreeViewModel->ScrollToNode(first);
        }
    } catch (...) {
        FSuspendChangePrefs = false;
        throw;
    }
    FSuspendChangePrefs = false;
}

void TClassifierTaskForm::InvalidateTreeView()
{
    FTreeViewControl->InvalidateAll();
    emit TreeInvalidated();
}

void TClassifierTaskForm::AsyncInvalidateTreeView() { FAsyncTreeInvalidateEvent->Fire(); }

bool TClassifierTaskForm::IsBold(const TTreeViewNode& aNode) const
{
    // Bold depends on whether the filter text is non-empty, so typing in the filter can change
    // which nodes are bold.
    return FTreeViewModel->IsBold(aNode, !FilterEdit->text().isEmpty());
}

void TClassifierTaskForm::StatusToggled(TDataObjectStatus aStatus, bool aDown)
{
    // Without a facade, a toggle changes only the button.
    if (!FFacade)
        return;
    TDataObjectStatuses filter = FFacade->ObjectStatusFilter();
    if (aDown)
        filter.Include(aStatus);
    else
        filter.Exclude(aStatus);
    // The facade repaints the map window when the filter changes.
    FFacade->SetObjectStatusFilter(filter);
}

void TClassifierTaskForm::EditParameters()
{
    // The map is repainted only when the action is set, returns true and a helper exists.
    if (FActions.OnEditParameters && FActions.OnEditParameters() && FApiHelper)
        FApiHelper->InvalidateMapWindow();
}

void TClassifierTaskForm::NodeImageClicked(const QModelIndex& anIndex)
{
    TTreeViewNode* node = FTreeViewControl->NodeOf(anIndex);
    if (!node)
        return;
    Guarded([&] { FTreeViewModel->ToggleVisible(*node); });
}

void TClassifierTaskForm::NodeDoubleClicked(const QModelIndex& anIndex)
{
    // Nodes that are not class nodes, and clicks while no helper is set, do nothing.
    TMetaClassViewNode* node = ClassNode(FTreeViewControl->NodeOf(anIndex));
    if (!node || !FApiHelper)
        return;
    TZemisLinkPtr link = node->StyleLink();
    if (!IsAssignedWithObject(link))
        return;
    Guarded([&] {
        // If CheckZemisActive fails, Guarded shows the error before object creation is reached.
        FApiHelper->CheckZemisActive();
        FApiHelper->App()->MainWindow()->MapWindow()->StartObjectCreation(link->FId, 1);
    });
}

void TClassifierTaskForm::SearchObject()
{
    // Without a helper, no dialog is shown.
    if (!FApiHelper)
        return;
    TSearchObjectForm dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Not wrapped in Guarded here; when the toolbar button calls this, AddButton's Guarded shows
    // any exception.
    const std::string message = SearchAndSelectObject(*FTreeViewModel, *FApiHelper, ToUtf8(dialog.GlobalId()));
    QMessageBox::information(this, cMessageTitle, ToQString(message));
}

} // namespace Plankat
