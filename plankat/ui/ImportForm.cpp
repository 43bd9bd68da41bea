/*
 * Runs the GML import dialog. The first page lists files and the second holds the transformation;
 * Next on the second page builds the transformation and a TGmlImportRun, then runs it over the
 * listed paths in list order while the bar shows progress. FProcessed marks a run in progress:
 * UpdateButtons reads it to lock the controls, and done turns a close request during a run into a
 * stop on FActivity. Column widths, size and position go to the user profile under the
 * cStoredValues keys on every close and come back in showEvent. Init must come before showing,
 * since RunImport uses FHelper, FClassifier and FCatalog without checks.
 */
#include "plankat/ui/ImportForm.h"

#include "plankat/classifier/Classifier.h"
#include "plankat/crs/CoordinateSystemCatalog.h"
#include "plankat/geometry/TransformData.h"
#include "plankat/gml/TransformationSetup.h"
#include "plankat/gml/import/GmlImportRun.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/processing/TaskExecution.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Numbers.h"
#include "plankat/support/Text.h"
#include "plankat/ui/FinallyMessageForm.h"
#include "plankat/ui/QtText.h"
#include "plankat/ui/TaskRunPanel.h"
#include "plankat/ui/TransformationPage.h"
#include "plankat/ui/UserQuestions.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace Plankat {

namespace {

// These are column indices of the file list and also the first three indices into cStoredValues.
enum { cNumberColumn, cPathColumn, cInfoColumn };
// These are indices into cStoredValues after the three column widths; the order matches the array
// in StoreLayout, where top is y() and left is x().
enum { cWidthValue = 3, cHeightValue, cTopValue, cLeftValue };

} // namespace

const TImportForm::TStoredValue TImportForm::cStoredValues[7] = {
    {"ImportGml.IndexColumnWidth", 30},  {"ImportGml.PathColumnWidth", 300}, {"ImportGml.InfoColumnWidth", 250},
    {"ImportGml.ImportFormWidth", 400},  {"ImportGml.ImportFormHeight", 400}, {"ImportGml.ImportFormTop", 300},
    {"ImportGml.ImportFormLeft", 300},
};

TImportForm::TImportForm(QWidget* aParent) : QDialog(aParent)
{
    setWindowTitle("Импорт GML файлов");
    setObjectName("ImportForm");
    setMinimumSize(600, 600);
    // Callers may replace this after construction; RunImport calls it only when the run's error
    // text is non-empty.
    FShowFinalMessage = ExecuteFinallyMessageForm;
    auto* layout = new QVBoxLayout(this);
    FPages = new QStackedWidget;
    layout->addWidget(FPages, 1);

    auto* filesPage = new QWidget;
    filesPage->setObjectName("FilesTabSheet");
    auto* filesLayout = new QGridLayout(filesPage);
    filesLayout->setContentsMargins(0, 0, 0, 0);
    filesLayout->addWidget(new QLabel("Список GML файлов:"), 0, 0);
    FFiles = new QTreeWidget;
    FFiles->setObjectName("lvFiles");
    FFiles->setRootIsDecorated(false);
    FFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    FFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A long path keeps its file name in sight.
    FFiles->setTextElideMode(Qt::ElideMiddle);
    FFiles->setHeaderLabels({"№", "Путь", "Информация"});
    FFiles->header()->setStretchLastSection(false);
    filesLayout->addWidget(FFiles, 1, 0);
    auto* fileButtons = new QVBoxLayout;
    FAddButton = new QPushButton("Добавить...");
    FAddButton->setObjectName("AddButton");
    FRemoveButton = new QPushButton("Удалить");
    FRemoveButton->setObjectName("RemoveButton");
    fileButtons->addWidget(FAddButton);
    fileButtons->addWidget(FRemoveButton);
    fileButtons->addStretch(1);
    filesLayout->addLayout(fileButtons, 1, 1);
    FPages->addWidget(filesPage);

    FTransformationPage = new TTransformationPage(TTransformationPage::tdImport);
    FTransformationPage->setObjectName("TransformationTabSheet");
    FTransformationPage->layout()->setContentsMargins(0, 0, 0, 0);
    FPages->addWidget(FTransformationPage);

    auto* bottom = new QHBoxLayout;
    FProgressBar = new QProgressBar;
    FProgressBar->setObjectName("ProgressBar");
    FProgressBar->setValue(0);
    bottom->addWidget(FProgressBar, 1);
    // The activity drives FProgressBar; RunImport resets it and passes it to the run, and done
    // calls Terminate on it.
    FActivity = std::make_shared<TProgressBarTaskActivity>(FProgressBar, TProgressBarTaskActivity::psBeforeEachItem);
    FPrevButton = new QPushButton("< Назад");
    FPrevButton->setObjectName("PrevButton");
    FNextButton = new QPushButton("Далее >");
    FNextButton->setObjectName("NextButton");
    FCloseButton = new QPushButton("Закрыть");
    FCloseButton->setObjectName("CloseButton");
    bottom->addWidget(FPrevButton);
    bottom->addWidget(FNextButton);
    bottom->addWidget(FCloseButton);
    layout->addLayout(bottom);

    connect(FAddButton, &QPushButton::clicked, this, [this] {
        AddFiles(UserQuestions().ChooseFiles(this, "Добавить GML файлы", "GML файлы (*.gml *.GML)"));
    });
    connect(FRemoveButton, &QPushButton::clicked, this, &TImportForm::RemoveSelected);
    // WidgetShortcut makes Delete act only while the file list has focus, so the key keeps its
    // usual meaning in other widgets.
    auto* deleteKey = new QShortcut(QKeySequence::Delete, FFiles, nullptr, nullptr, Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, this, &TImportForm::RemoveSelected);
    connect(FNextButton, &QPushButton::clicked, this, &TImportForm::NextClick);
    connect(FPrevButton, &QPushButton::clicked, this, &TImportForm::PrevClick);
    // Close goes through reject and so through done, which keeps the dialog open during a run.
    connect(FCloseButton, &QPushButton::clicked, this, &QDialog::reject);
    UpdateButtons();
}

TImportForm::~TImportForm() = default;

void TImportForm::Init(TZemisAPIHelper& aHelper, const TClassifier& aClassifier)
{
    FHelper = &aHelper;
    FClassifier = &aClassifier;
    // Each Init replaces the catalog, and the page receives only the raw pointer. Without a
    // database coordinate reference the page gets a default-constructed one.
    FCatalog = CreateWizardCatalog(aHelper.App()->ExePath());
    FTransformationPage->Init(FCatalog.get(), aHelper.FDatabaseCoordinateReference ? *aHelper.FDatabaseCoordinateReference
                                                                                   : TCoordinateReferenceDef{});
}

void TImportForm::AddFiles(const std::vector<std::string>& aFiles)
{
    for (const std::string& file : aFiles) {
        // The test is on the text after the last dot, so "a.GML" is taken, while "a.gml.bak" and a
        // name without a dot are skipped.
        if (QFileInfo(ToQString(file)).suffix().compare("gml", Qt::CaseInsensitive) != 0)
            continue;
        auto* row = new QTreeWidgetItem(FFiles);
        // The number is the 1-based position at insertion and is not renumbered on removal; after
        // removing the second of three rows the list shows 1 and 3.
        row->setText(cNumberColumn, QString::number(FFiles->topLevelItemCount()));
        row->setText(cPathColumn, ToQString(file));
    }
    UpdateButtons();
}

void TImportForm::RemoveSelected()
{
    // The list is frozen during a run because the run's callback writes results into rows by
    // index.
    if (FProcessed)
        return;
    std::vector<int> rows;
    for (QTreeWidgetItem* item : FFiles->selectedItems())
        rows.push_back(FFiles->indexOfTopLevelItem(item));
    if (rows.empty())
        return;
    // Rows are removed from the highest index down so that earlier removals do not shift the
    // indices still to remove; with 1 and 3 selected, 3 goes first.
    std::sort(rows.begin(), rows.end());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        delete FFiles->takeTopLevelItem(*it);
    const int count = FFiles->topLevelItemCount();
    if (count > 0) {
        // The selection moves to the row now at the lowest removed index, or to the last row when
        // that index is past the end. For example, removing 0-based rows 3 and 4 of 5 leaves 3
        // rows, and min(3, 2) selects index 2.
        QTreeWidgetItem* next = FFiles->topLevelItem(std::min(rows.front(), count - 1));
        FFiles->setCurrentItem(next);
        next->setSelected(true);
    }
    UpdateButtons();
}

void TImportForm::UpdateButtons()
{
    const int page = FPages->currentIndex();
    FPrevButton->setVisible(page != 0);
    // Page 1 is the transformation page, where Next starts the import.
    FNextButton->setText(page == 1 ? "Импорт" : "Далее >");
    // Next needs at least one file on both pages, so an empty list cannot reach the transformation
    // page.
    FNextButton->setEnabled(!FProcessed && FFiles->topLevelItemCount() > 0);
    FPrevButton->setEnabled(!FProcessed);
    FAddButton->setEnabled(!FProcessed);
    FRemoveButton->setEnabled(!FProcessed);
    FTransformationPage->setEnabled(!FProcessed);
}

void TImportForm::NextClick()
{
    if (FPages->currentIndex() == 0)
        FPages->setCurrentIndex(1);
    else
        RunImport();
    UpdateButtons();
}

void TImportForm::PrevClick()
{
    FPages->setCurrentIndex(0);
    UpdateButtons();
}

void TImportForm::RunImport()
{
    const int count = FFiles->topLevelItemCount();
    // A second call during a run does nothing; the buttons, Delete and done are guarded by
    // FProcessed as well.
    if (count == 0 || FProcessed)
        return;
    std::unique_ptr<TGmlImportRun> run;
    try {
        // Any failure in reading the affine steps, building the transformation or creating the run
        // is shown and ends the method before the list or the bar changes.
        TTransformData affine;
        FTransformationPage->GetAffine(affine);
        BuildImportTransformation(FTransformationPage->Method(), affine, *FCatalog, FTransformationPage->Second(),
                                  FTransformationPage->Database(), FCommonTransformation);
        TImportSettings settings;
        settings.UpdateExistsObjects = true;
        // The settings point at the member FCommonTransformation, not a local, so the pointer
        // stays valid for the whole run.
        settings.Transformer = &FCommonTransformation;
        run = std::make_unique<TGmlImportRun>(FHelper, FClassifier->FClassses, settings);
    } catch (const std::exception& e) {
        UserQuestions().ShowError(this, ToQString(e.what()));
        return;
    }
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
        files.push_back(ToUtf8(FFiles->topLevelItem(i)->text(cPathColumn)));
        // Old results are cleared first, so a row left blank after the run was never reported.
        FFiles->topLevelItem(i)->setText(cInfoColumn, QString());
    }
    size_t done = 0;
    // The n-th call writes row n because done counts calls, not names, so this relies on the run
    // reporting files once each in the given order. The lambda captures done by reference, which
    // works only because run is local and dies with this call.
    run->OnFileDone = [&](const std::string&, bool aFailed, size_t aProblems) {
        // A failed file points to the journal; otherwise a non-zero problem count is shown, and
        // zero means success.
        const std::string info = aFailed ? "Ошибка, см. журнал" : aProblems ? Format("Замечаний: %d", {aProblems}) : "Импортирован";
        FFiles->topLevelItem(int(done++))->setText(cInfoColumn, ToQString(info));
    };

    FActivity->Reset();
    // FProcessed is set before the run so that UpdateButtons locks the controls and any close
    // request reaching done during the run becomes Terminate.
    FProcessed = true;
    FProgressBar->setValue(0);
    UpdateButtons();
    // Without teoGenerateExceptionOnTerminate a stop ends the run after the current file.
    TTaskExecution execution({FActivity}, {});
    std::string stop;
    try {
        run->Run(files, execution);
    } catch (const std::exception& e) {
        // An exception ending the whole run is caught, and its text becomes the report head; row
        // results already written stay.
        stop = e.what();
    }
    // The state is reset before any message so the dialog is usable again while the message box is
    // open.
    FProcessed = false;
    FProgressBar->setValue(0);
    UpdateButtons();

    const std::string head = stop.empty() ? "Импорт завершен" : stop;
    // There are three outcomes. Any journal text sends the combined message and the log path to
    // FShowFinalMessage; otherwise a stop text is shown as an error; otherwise plain success is
    // reported.
    if (!run->ErrorText().empty())
        FShowFinalMessage(this,
                          head + "\r\n" + Format("При импорте возникли ошибки или замечания.\r\nЖурнал ошибок сохранен в файле:\r\n%s",
                                                 {run->ErrorsLogFileName()}),
                          run->ErrorsLogFileName());
    else if (!stop.empty())
        UserQuestions().ShowError(this, ToQString(stop));
    else
        UserQuestions().Inform(this, ToQString(head));
}

void TImportForm::RestoreLayout()
{
    // Each value starts at its default. A missing key returns the default's own text, and without
    // FHelper the profile is not read at all.
    int values[7];
    for (int i = 0; i < 7; ++i) {
        values[i] = cStoredValues[i].Default;
        if (FHelper)
            TryStrToInt(FHelper->App()->UserProfile()->Get(1, "", cStoredValues[i].Key, IntToStr(values[i])), values[i]);
    }
    for (int column = cNumberColumn; column <= cInfoColumn; ++column)
        FFiles->header()->resizeSection(column, std::max(values[column], 10));
    resize(values[cWidthValue], values[cHeightValue]);
    // move takes left then top, which are indices 6 and 5.
    move(values[cLeftValue], values[cTopValue]);
    // A place stored on a screen that is gone would hide the dialog.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        if (!screen->availableVirtualGeometry().intersects(QRect(pos(), size())))
            move(screen->availableGeometry().center() - rect().center());
}

void TImportForm::StoreLayout()
{
    if (!FHelper)
        return;
    // The order must match cStoredValues: three column widths, then width, height, top (y) and
    // left (x).
    const int values[7] = {FFiles->header()->sectionSize(cNumberColumn), FFiles->header()->sectionSize(cPathColumn),
                           FFiles->header()->sectionSize(cInfoColumn), width(), height(), y(), x()};
    // A profile error is shown but does not stop the close.
    try {
        auto profile = FHelper->App()->UserProfile();
        for (int i = 0; i < 7; ++i)
            profile->Put(1, "", cStoredValues[i].Key, IntToStr(values[i]));
    } catch (const std::exception& e) {
        UserQuestions().ShowError(this, ToQString(e.what()));
    }
}

void TImportForm::showEvent(QShowEvent* anEvent)
{
    // Only a show requested by the program, not a spontaneous one from the window system, resets
    // the list, the page and the layout, so each exec starts with an empty list.
    if (!anEvent->spontaneous()) {
        FFiles->clear();
        FPages->setCurrentIndex(0);
        RestoreLayout();
        UpdateButtons();
    }
    QDialog::showEvent(anEvent);
}

void TImportForm::done(int aResult)
{
    // The layout is stored on every request, including one refused during a run.
    StoreLayout();
    // During a run the request only asks the activity to stop, and the dialog stays open.
    if (FProcessed) {
        FActivity->Terminate();
        return;
    }
    // The dialog goes back to the first page before it closes.
    FPages->setCurrentIndex(0);
    UpdateButtons();
    QDialog::done(aResult);
}

void ExecuteImportForm(QWidget* aParent, TZemisAPIHelper& aHelper, const TClassifier& aClassifier)
{
    // This raises before the form is built; an exception from Init also propagates, and the form
    // is then never shown.
    RequireWidgetApplication("Импорт");
    TImportForm form(aParent);
    form.Init(aHelper, aClassifier);
    form.exec();
}

} // namespace Plankat
