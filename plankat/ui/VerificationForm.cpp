/*
 * A non-modal window of three stacked pages: parameters with the start button, the run panel's
 * journal, and the list of findings. Run calls the processor on this thread through the run
 * panel's execution, then FillResults copies the processor's object logs into the list, each row
 * carrying its object id in column 0's user role. The result actions read that id through
 * SelectedId and hand it to the helper. One window at a time is kept in a guarded pointer that
 * turns null when the window, deleted on close, goes away.
 */
#include "plankat/ui/VerificationForm.h"

#include "plankat/classifier/MetaClass.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/processing/ObjectVerificationProcessor.h"
#include "plankat/ui/DialogParts.h"
#include "plankat/ui/Messages.h"
#include "plankat/ui/QtText.h"
#include "plankat/ui/TaskRunPanel.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Plankat {

namespace {

// QPointer becomes null once the form is deleted, so a closed window is never reused.
QPointer<TVerificationForm>& Instance()
{
    static QPointer<TVerificationForm> form;
    return form;
}

} // namespace

TVerificationForm::TVerificationForm(QWidget* aParent, TZemisAPIHelper& aHelper, TObjectVerificationProcessor& aProcessor)
    : TTaskRunDialog(aParent), FHelper(aHelper), FProcessor(aProcessor), FPages(new QStackedWidget(this))
{
    setObjectName("VerificationForm");
    setWindowTitle(ToQString("Проверка коррекстности данных"));
    resize(640, 460);

    // "Параметры"
    auto* parameters = new QWidget;
    auto* parametersLayout = new QVBoxLayout(parameters);
    parametersLayout->addWidget(IconTextRow(parameters, QStyle::SP_FileDialogDetailedView,
                                            ToQString("Проверка корректности объектов Планкат"), "TitleLabel"));
    parametersLayout->addWidget(IconTextRow(parameters, QStyle::SP_MessageBoxInformation,
                                            ToQString("Будет выполнена проверка корректности заполнения данных для "
                                                      "объектов классификатора. Для запуска проверки нажмите кнопку "
                                                      "\"Запуск\""),
                                            "InfoLabel"));
    parametersLayout->addStretch(1);
    QHBoxLayout* parametersButtons = AddButtonRow(parametersLayout);
    FRunButton = AddButton(parametersButtons, ToQString("Запуск"), "RunButton");
    QPushButton* close1 = AddButton(parametersButtons, ToQString("Закрыть"), "CloseButton");

    // "Журнал выполнения"
    FRunPanel = new TTaskRunPanel;
    // The results button sits in the run panel's button row and stays disabled until a run has
    // ended, so the results page cannot be reached before any findings exist.
    FResultsButton = AddButton(FRunPanel->Buttons(), ToQString("Результаты >>"), "ResultsButton");
    FResultsButton->setEnabled(false);
    // Progress and the cancel button stay hidden while no run is going; Run shows the cancel
    // button only for the length of a run.
    FRunPanel->SetProgressVisible(false);
    FRunPanel->CancelButton()->setVisible(false);

    // "Результаты"
    auto* results = new QWidget;
    auto* resultsLayout = new QVBoxLayout(results);
    auto* toolbar = new QToolBar(results);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FShowOnMap = toolbar->addAction(ToQString("Показать на карте"));
    FShowOnMap->setObjectName("ShowOnMapAction");
    FOpenProperties = toolbar->addAction(ToQString("Открыть свойства объекта"));
    FOpenProperties->setObjectName("OpenPropertiesAction");
    FResultList = new QTreeWidget(results);
    FResultList->setObjectName("ResultList");
    FResultList->setRootIsDecorated(false);
    FResultList->setHeaderLabels({ToQString("Класс объекта"), ToQString("Количество ошибок"), ToQString("Ошибки")});
    FResultList->header()->resizeSection(0, 150);
    FResultList->header()->resizeSection(1, 150);
    FResultList->header()->setStretchLastSection(true);
    // With the actions context-menu policy, a right click on the list offers exactly the two
    // toolbar actions added below.
    FResultList->setContextMenuPolicy(Qt::ActionsContextMenu);
    FResultList->addAction(FShowOnMap);
    FResultList->addAction(FOpenProperties);
    FCheckedCount = new QLabel("0", results);
    FCheckedCount->setObjectName("CheckedCount");
    FFaultyCount = new QLabel("0", results);
    FFaultyCount->setObjectName("FaultyCount");
    auto* summary = new QFormLayout;
    summary->addRow(ToQString("Проверено объектов:"), FCheckedCount);
    summary->addRow(ToQString("Найдено ошибочных:"), FFaultyCount);
    auto* resultsButtons = new QHBoxLayout;
    FJournalButton = AddButton(resultsButtons, ToQString("<< Журнал"), "JournalButton");
    resultsButtons->addStretch(1);
    QPushButton* close2 = AddButton(resultsButtons, ToQString("Закрыть"), "CloseButton");
    resultsLayout->addWidget(toolbar);
    resultsLayout->addWidget(FResultList, 1);
    resultsLayout->addLayout(summary);
    resultsLayout->addLayout(resultsButtons);

    // The pages are added in TPage's order, so pgParameters, pgJournal and pgResults are their
    // stack indexes; changing this order would send every page switch to the wrong page.
    FPages->addWidget(parameters);
    FPages->addWidget(FRunPanel);
    FPages->addWidget(results);
    FPages->setCurrentIndex(pgParameters);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FPages);

    connect(FRunButton, &QPushButton::clicked, this, &TVerificationForm::Run);
    connect(close1, &QPushButton::clicked, this, &QDialog::close);
    connect(close2, &QPushButton::clicked, this, &QDialog::close);
    connect(FResultsButton, &QPushButton::clicked, this, [this] { FPages->setCurrentIndex(pgResults); });
    connect(FJournalButton, &QPushButton::clicked, this, [this] { FPages->setCurrentIndex(pgJournal); });
    connect(FShowOnMap, &QAction::triggered, this, &TVerificationForm::ShowOnMap);
    connect(FOpenProperties, &QAction::triggered, this, &TVerificationForm::OpenProperties);
    connect(FResultList, &QTreeWidget::itemSelectionChanged, this, &TVerificationForm::UpdateActions);
    connect(FResultList, &QTreeWidget::itemDoubleClicked, this, &TVerificationForm::SelectObject);
    // The list is still empty here, so both result actions start disabled.
    UpdateActions();
}

int TVerificationForm::CurrentPage() const { return FPages->currentIndex(); }

void TVerificationForm::Run()
{
    // A second start while the panel reports a run in progress returns at once.
    if (FRunPanel->Running())
        return;
    FRunPanel->BeginRun();
    FRunButton->setEnabled(false);
    FResultsButton->setEnabled(false);
    FRunPanel->CancelButton()->setVisible(true);
    FPages->setCurrentIndex(pgJournal);
    std::string error;
    // Process runs to its end before this returns; an exception only ends the run, and its text is
    // kept for the message shown at the end.
    try {
        FProcessor.Process(FRunPanel->Execution());
    } catch (const std::exception& e) {
        error = e.what();
    }
    // Reached after success and failure alike, so the panel and buttons are restored and the list
    // is refilled in both cases.
    FRunPanel->EndRun();
    FRunPanel->CancelButton()->setVisible(false);
    FRunButton->setEnabled(true);
    FResultsButton->setEnabled(true);
    FillResults();
    // After a failure the journal page stays in front, showing what was logged before the error;
    // only a clean run switches to the results.
    if (error.empty())
        FPages->setCurrentIndex(pgResults);
    FRunPanel->Log().WriteInfo("Процесс завершен");
    if (error.empty())
        ShowInformationMessage(this, "Операция завершена");
    else
        ShowErrorMessage(this, error);
}

void TVerificationForm::FillResults()
{
    const TVerifyObjectsLog& logs = FProcessor.Logs();
    // The list is rebuilt each time, so rows of an earlier run never remain.
    FResultList->clear();
    QList<QTreeWidgetItem*> items;
    for (int i = 0; i < logs.Count(); ++i) {
        const TVerifyObjectLog& log = logs.GetObjectLog(i);
        // One row per object log: the class caption (empty without a meta class), the number of
        // findings and the findings joined by ", ". For example an object with two findings shows
        // "2" and both texts on one line.
        auto* item = new QTreeWidgetItem({ToQString(log.FMetaClass ? log.FMetaClass->FCaption : std::string()),
                                          QString::number(log.FLog.size()), ToQString(log.LogToString(", "))});
        // This stored id is what SelectedId and SelectObject read back later.
        item->setData(0, Qt::UserRole, ToQString(log.FID));
        // The whole text where the column cuts it.
        item->setToolTip(0, item->text(0));
        // The tooltip lists the same findings one per line, where the column shows them on one
        // line.
        item->setToolTip(2, ToQString(log.LogToString("\n")));
        items.append(item);
    }
    FResultList->addTopLevelItems(items);
    FCheckedCount->setText(QString::number(FProcessor.ProcessedObjects()));
    // The faulty count is the number of object logs, while the checked count is the processor's
    // own tally of processed objects.
    FFaultyCount->setText(QString::number(logs.Count()));
    UpdateActions();
}

std::string TVerificationForm::SelectedId() const
{
    QTreeWidgetItem* item = FResultList->currentItem();
    // A current item can remain after its selection is cleared; without the isSelected check the
    // actions would stay enabled for a row no longer selected.
    if (!item || !item->isSelected())
        return {};
    return ToUtf8(item->data(0, Qt::UserRole).toString());
}

void TVerificationForm::UpdateActions()
{
    // A row whose stored id is empty also counts as no selection.
    const bool selected = !SelectedId().empty();
    FShowOnMap->setEnabled(selected);
    FOpenProperties->setEnabled(selected);
}

void TVerificationForm::ShowOnMap()
{
    const std::string id = SelectedId();
    if (!id.empty())
        RunGuarded(this, [&] { FHelper.TryNavigateToObject(id, monmScaleIfNeed); });
}

void TVerificationForm::OpenProperties()
{
    const std::string id = SelectedId();
    if (id.empty())
        return;
    // The object is first made the only selected one, then its property window is opened with the
    // id as argument.
    RunGuarded(this, [&] {
        FHelper.SelectAloneObject(id, monmNone, -1);
        FHelper.App()->OpenWindow("MapObjectWindow", TZemisVariant(id));
    });
}

void TVerificationForm::SelectObject(QTreeWidgetItem* anItem)
{
    // The id comes from the double-clicked item itself, not from the current selection, and the
    // object is only selected, not opened.
    if (!anItem)
        return;
    const std::string id = ToUtf8(anItem->data(0, Qt::UserRole).toString());
    RunGuarded(this, [&] { FHelper.SelectAloneObject(id, monmNone, -1); });
}


void ExecuteVerificationDialog(QWidget* aParent, TZemisAPIHelper& aHelper, TObjectVerificationProcessor& aProcessor)
{
    // Without a widget application the call returns quietly instead of raising as
    // RequireWidgetApplication does.
    if (!HasWidgetApplication())
        return;
    QPointer<TVerificationForm>& form = Instance();
    // An existing window is only brought forward; the helper and processor passed to this call are
    // then not used.
    if (!form) {
        form = new TVerificationForm(aParent, aHelper, aProcessor);
        // Deletion on close is what makes the guarded pointer null for the next call.
        form->setAttribute(Qt::WA_DeleteOnClose);
    }
    form->show();
    form->raise();
    form->activateWindow();
}

// Null when no window was opened or the last one was closed.
TVerificationForm* OpenVerificationForm() { return Instance().data(); }

// Deleting a null pointer does nothing, so this call is fine without an open window.
void CloseVerificationDialog() { delete Instance().data(); }

} // namespace Plankat
