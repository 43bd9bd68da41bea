/*
 * Runs the export wizard: page 0 picks classifier items and a document type, page 1 sets the
 * coordinate transformation, and page 2 shows the progress and log of the export run.
 * ExecuteExportForm constructs the form, and Init binds it to the helper and classifier and loads
 * saved affine steps. NextClick moves forward or starts and stops the export, while UpdateButtons
 * relabels the buttons from the current page and FStatus. Closing, including Esc, goes through
 * CloseClick, which first asks to stop a running export and then saves the affine steps, staying
 * open if saving fails.
 */
#include "plankat/ui/ExportForm.h"

#include "plankat/classifier/Classifier.h"
#include "plankat/tree/ClassifierTreeViewModel.h"
#include "plankat/crs/CoordinateSystemCatalog.h"
#include "plankat/crs/ImpExpTransformation.h"
#include "plankat/geometry/TransformData.h"
#include "plankat/gml/TransformationSetup.h"
#include "plankat/gml/export/GmlExportRun.h"
#include "plankat/frame/ZemisAPIHelper.h"
#include "plankat/processing/TaskExecution.h"
#include "plankat/support/Exceptions.h"
#include "plankat/support/Text.h"
#include "plankat/ui/PanelIcons.h"
#include "plankat/ui/QtText.h"
#include "plankat/ui/TaskRunPanel.h"
#include "plankat/ui/TransformationPage.h"
#include "plankat/ui/TreeViewControl.h"
#include "plankat/ui/UserQuestions.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

namespace Plankat {

namespace {

// A document type offered in the type box: the code is stored as item data, and code and name
// together form the shown text.
struct TDocType {
    const char* FCode;
    const char* FName;
};

const TDocType cDocTypes[] = {
    {"10501010000", "Проект схемы территориального планирования РФ в области федерального транспорта и автомобильных дорог федерального значения"},
    {"10503000000", "Проект схемы территориального планирования РФ в области обороны страны и безопасности государства"},
    {"10504000000", "Проект схемы территориального планирования РФ в области энергетики"},
    {"10505000000", "Проект схемы территориального планирования РФ в области высшего образования"},
    {"10506000000", "Проект схемы территориального планирования РФ в области здравоохранения"},
    {"10507000000", "Проект схемы территориального планирования РФ в иной области"},
    {"10508000000", "Проект схемы территориального планирования РФ в нескольких областях"},
    {"10509000000", "Проект схемы территориального планирования на часть территории РФ, подготовленный по решению Президента или Правительства РФ"},
    {"10601010000", "Схема территориального планирования РФ в области федерального транспорта и автомобильных дорог федерального значения"},
    {"10603000000", "Схема территориального планирования РФ в области федерального транспорта"},
    {"10604000000", "Схема территориального планирования РФ в области энергетики"},
    {"10605000000", "Схема территориального планирования РФ в области высшего образования"},
    {"10606000000", "Схема территориального планирования РФ в области здравоохранения"},
    {"10607000000", "Схема территориального планирования РФ в иной области"},
    {"10608000000", "Схема территориального планирования РФ в нескольких областях"},
    {"10609000000", "Схема территориального планирования на часть территории РФ, подготовленная по решению Президента или Правительства РФ"},
    {"10801000000", "Проекты схем территориального планирования двух и более субъектов РФ"},
    {"10802000000", "Схемы территориального планирования двух и более субъектов РФ"},
    {"10803010000", "Проект схемы территориального планирования субъектов РФ"},
    {"10803050000", "Схемы территориального планирования субъектов РФ"},
    {"10804010000", "Проекты генеральных планов городов федерального значения"},
    {"10804040000", "Генеральные планы городов федерального значения"},
    {"20101000000", "Проект схемы территориального планирования муниципальных районов"},
    {"20104000000", "Схема территориального планирования муниципальных районов"},
    {"20201000000", "Проекты генеральных планов поселений и генеральных планов городских округов"},
    {"20204000000", "Генеральные планы поселений и генеральные планы городских округов"},
};

const char* const cStopQuestion = "Вы уверены, что хотите остановить процесс экспорта?";

// Writes every log message, whatever its type, to the progress page's memo as a new line.
class TMemoLog : public TLog {
public:
    explicit TMemoLog(QPlainTextEdit* aMemo) : FMemo(aMemo) {}

protected:
    void DoWrite(TLogMessageType, const std::string& aMessage) override { FMemo->appendPlainText(ToQString(aMessage)); }

private:
    QPlainTextEdit* FMemo;
};

// Page titles use a bold copy of the label's default font.
QLabel* PageTitle(const char* aText)
{
    auto* label = new QLabel(QString::fromUtf8(aText));
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

TExportForm::TExportForm(QWidget* aParent) : QDialog(aParent)
{
    setWindowTitle("Экспорт");
    setObjectName("ExportForm");
    auto* layout = new QVBoxLayout(this);
    FPages = new QStackedWidget;
    FPages->setObjectName("PageControl");
    layout->addWidget(FPages, 1);

    auto* treePage = new QWidget;
    treePage->setObjectName("ClassifierTreeTabSheet");
    BuildTreePage(treePage);
    FPages->addWidget(treePage);

    auto* transformationPage = new QWidget;
    transformationPage->setObjectName("TransformationTabSheet");
    auto* transformationLayout = new QVBoxLayout(transformationPage);
    transformationLayout->setContentsMargins(0, 0, 0, 0);
    transformationLayout->addWidget(PageTitle("Трансформация"));
    FTransformationPage = new TTransformationPage(TTransformationPage::tdExport);
    FTransformationPage->layout()->setContentsMargins(0, 0, 0, 0);
    transformationLayout->addWidget(FTransformationPage, 1);
    FPages->addWidget(transformationPage);

    auto* progressPage = new QWidget;
    progressPage->setObjectName("ProgressTabSheet");
    BuildProgressPage(progressPage);
    // Pages are added in the order tree, transformation, progress, which gives the indices 0, 1
    // and 2 that NextClick and UpdateButtons test.
    FPages->addWidget(progressPage);

    auto* buttons = new QHBoxLayout;
    FPrevButton = new QPushButton("< Назад");
    FPrevButton->setObjectName("PrevButton");
    FNextButton = new QPushButton("Далее >");
    FNextButton->setObjectName("NextButton");
    FCloseButton = new QPushButton("Закрыть");
    FCloseButton->setObjectName("CloseButton");
    buttons->addStretch(1);
    buttons->addWidget(FPrevButton);
    buttons->addWidget(FNextButton);
    buttons->addWidget(FCloseButton);
    layout->addLayout(buttons);
    FNextButton->setDefault(true);

    connect(FNextButton, &QPushButton::clicked, this, &TExportForm::NextClick);
    connect(FPrevButton, &QPushButton::clicked, this, &TExportForm::PrevClick);
    connect(FCloseButton, &QPushButton::clicked, this, &TExportForm::CloseClick);
    // FActivity is created only after BuildProgressPage has made FProgressBar, which the activity
    // drives.
    FActivity = std::make_shared<TProgressBarTaskActivity>(FProgressBar);
    resize(780, 600);
    // Sets the labels for the first page: "Далее >" and no Back button.
    UpdateButtons();
}

TExportForm::~TExportForm()
{
    // The control goes before the model it shows.
    delete FTreeControl;
    FTreeModel.reset();
}

void TExportForm::BuildTreePage(QWidget* aPage)
{
    auto* layout = new QVBoxLayout(aPage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageTitle("Выбор карт/слоев"));
    auto* row = new QHBoxLayout;
    auto* selectAll = new QPushButton("Выбрать всё");
    selectAll->setObjectName("SelectAllButton");
    auto* unselectAll = new QPushButton("Убрать выбранное");
    unselectAll->setObjectName("UnselectAllButton");
    row->addWidget(selectAll);
    row->addWidget(unselectAll);
    row->addStretch(1);
    layout->addLayout(row);
    auto* docRow = new QHBoxLayout;
    docRow->addWidget(new QLabel("Тип документа:"));
    FDocTypeBox = new QComboBox;
    FDocTypeBox->setObjectName("DocTypeComboBox");
    FDocTypeBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FDocTypeBox->setMinimumContentsLength(30);
    for (const TDocType& type : cDocTypes) {
        FDocTypeBox->addItem(ToQString(Format("[%s] %s", {type.FCode, type.FName})), QString::fromUtf8(type.FCode));
        // Each item's full text is also its tooltip, since the box may be narrowed to a minimum of
        // about 30 characters.
        FDocTypeBox->setItemData(FDocTypeBox->count() - 1, FDocTypeBox->itemText(FDocTypeBox->count() - 1), Qt::ToolTipRole);
    }
    FDocTypeBox->setCurrentIndex(0);
    docRow->addWidget(FDocTypeBox, 1);
    layout->addLayout(docRow);
    FFilterEdit = new QLineEdit;
    FFilterEdit->setObjectName("FilterEdit");
    FFilterEdit->setPlaceholderText("Фильтр");
    layout->addWidget(FFilterEdit);
    FTree = new TClassifierTreeView;
    FTree->setObjectName("ClassifierTree");
    FTree->setHeaderHidden(true);
    FTree->setIconSize(QSize(16, 16));
    layout->addWidget(FTree, 1);

    // The model starts without a classifier; Init supplies it and the helper before Reload. The
    // filter is shared: the model filters with it, and the bold rule asks it whether any text has
    // been typed.
    FTreeModel = std::make_unique<TClassifierTreeViewModel>(nullptr, ctuExport);
    FTreeFilter = std::make_shared<TClassiferWordFilter>();
    FTreeModel->SetFilter(FTreeFilter);
    FTreeControl = new TTreeViewControl(*FTreeModel, *FTree, this);
    FTreeControl->FBoldRule = [this](const TTreeViewNode& aNode) {
        return FTreeModel->IsBold(aNode, !FTreeFilter->Text().empty());
    };
    FTreeControl->FOnCheck = [this](TTreeViewNode& aNode, bool aChecked) { FTreeModel->SetChecked(aNode, aChecked); };
    // A node's image shows whether its map, layer or style is visible in the map view; a click
    // toggles that, as in the panel.
    FTreeControl->FImages = PanelImages();
    connect(FTree, &TClassifierTreeView::ImageClicked, this, [this](const QModelIndex& anIndex) {
        TTreeViewNode* node = FTreeControl->NodeOf(anIndex);
        if (!node)
            return;
        // An error from toggling visibility is shown to the user instead of leaving the slot.
        try {
            FTreeModel->ToggleVisible(*node);
        } catch (const std::exception& e) {
            UserQuestions().ShowError(this, ToQString(e.what()));
        }
    });
    // Long captions scroll sideways instead of being cut.
    FTree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    FTree->header()->setStretchLastSection(false);

    connect(selectAll, &QPushButton::clicked, this, [this] { FTreeModel->SetAllChecked(true); });
    connect(unselectAll, &QPushButton::clicked, this, [this] { FTreeModel->SetAllChecked(false); });
    // Each change of the filter text goes straight to the shared filter, with no delay.
    connect(FFilterEdit, &QLineEdit::textChanged, this, [this](const QString& aText) { FTreeFilter->SetText(ToUtf8(aText)); });
}

void TExportForm::BuildProgressPage(QWidget* aPage)
{
    auto* layout = new QVBoxLayout(aPage);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageTitle("Процесс экспорта"));
    layout->addWidget(new QLabel("Процесс выполнения экспорта:"));
    FProgressBar = new QProgressBar;
    FProgressBar->setObjectName("ProgressBar");
    FProgressBar->setValue(0);
    layout->addWidget(FProgressBar);
    FLogsMemo = new QPlainTextEdit;
    FLogsMemo->setObjectName("LogsMemo");
    FLogsMemo->setReadOnly(true);
    layout->addWidget(FLogsMemo, 1);
}

void TExportForm::Init(TZemisAPIHelper& aHelper, const TClassifier& aClassifier)
{
    FHelper = &aHelper;
    FClassifier = &aClassifier;
    // The catalog must exist before the transformation page is initialised with it; the database's
    // reference is used when the helper has one, and an empty description otherwise.
    FCatalog = CreateWizardCatalog(aHelper.App()->ExePath());
    const TCoordinateReferenceDef database =
        aHelper.FDatabaseCoordinateReference ? *aHelper.FDatabaseCoordinateReference : TCoordinateReferenceDef{};
    FTransformationPage->Init(FCatalog.get(), database);
    FTreeModel->FAPIHelper = &aHelper;
    // The classifier outlives the form; the model does not own it.
    FTreeModel->FClassifier = std::shared_ptr<const TClassifier>(std::shared_ptr<const TClassifier>(), &aClassifier);
    FTreeModel->Reload();
    // Affine steps are loaded last because LoadAffine reads the profile through FHelper, which is
    // set above.
    LoadAffine();
}

void TExportForm::NextClick()
{
    const int page = FPages->currentIndex();
    // Cases by page: on page 0 with nothing checked it only informs; on page 0 otherwise, or on
    // page 1 while an export is active, it moves one page on; on page 1 when idle it calls
    // RunExport; on page 2 during an export it asks and then stops. Example: on page 1 with
    // FStatus esStoped after a cancelled folder choice, a click exports again.
    if (page == 0 && !FTreeModel->AnyChecked())
        UserQuestions().Inform(this, "Выберите хотя бы один элемент в классификаторе");
    else if (page == 0 || (page == 1 && FStatus == esActive))
        FPages->setCurrentIndex(page + 1);
    else if (page == 1)
        RunExport();
    else if (page == 2 && FStatus == esActive && AskStop()) {
        FStatus = esStoped;
        // Terminate asks the shared activity to end the run; RunExport then sets the final status
        // from the run itself.
        FActivity->Terminate();
    }
    UpdateButtons();
}

void TExportForm::PrevClick()
{
    if (FPages->currentIndex() > 0)
        FPages->setCurrentIndex(FPages->currentIndex() - 1);
    UpdateButtons();
}

bool TExportForm::AskStop()
{
    return UserQuestions().Confirm(this, QString::fromUtf8(cStopQuestion));
}

void TExportForm::CloseClick()
{
    // A running export must be stopped with the user's consent before closing; declining keeps
    // both the export and the dialog going.
    if (FStatus == esActive) {
        if (!AskStop())
            return;
        FStatus = esStoped;
        FActivity->Terminate();
    }
    // The dialog closes only if the affine steps were saved, or if there was nothing to save.
    if (SaveAffine())
        QDialog::reject();
}

void TExportForm::reject()
{
    // Esc and the window's close button call reject, so they get the same stop question and save
    // as the Close button.
    CloseClick();
}

void TExportForm::UpdateButtons()
{
    const int page = FPages->currentIndex();
    QString next = "Далее >";
    // On page 1 the label reads "Экспорт" unless an export is active; on page 2 it reads stop,
    // finished or stopped according to FStatus, and only the stop label is clickable. Back is
    // hidden on the first page.
    if (page == 1 && FStatus != esActive)
        next = "Экспорт";
    else if (page == 2)
        next = FStatus == esActive ? "Остановить" : FStatus == esDone ? "Завершен" : "Остановлен";
    FNextButton->setText(next);
    FNextButton->setEnabled(page != 2 || FStatus == esActive);
    FPrevButton->setVisible(page != 0);
}

void TExportForm::RunExport()
{
    const std::string folder = UserQuestions().ChooseFolder(this, "Выберите папку для экспорта");
    // Cancelling the folder choice marks the run stopped and leaves the wizard on the
    // transformation page.
    if (folder.empty()) {
        FStatus = esStoped;
        return;
    }
    TImpExpTransformation transformation;
    std::string targetCsName;
    try {
        TTransformData affine;
        FTransformationPage->GetAffine(affine);
        // BuildExportTransformation fills transformation and returns the target coordinate
        // system's name; an error here ends the method before any page change or log clearing.
        targetCsName = BuildExportTransformation(FTransformationPage->Method(), affine, *FCatalog, FTransformationPage->Database(),
                                                 FTransformationPage->Second(), transformation);
    } catch (const std::exception& e) {
        FStatus = esStoped;
        UserQuestions().ShowError(this, ToQString(e.what()));
        return;
    }

    TGmlExportRun run(FHelper, FClassifier->FClassses);
    run.FSelected = FTreeModel->CheckedClasses();
    // The state is set to active and the progress page is shown and relabelled before Run, so the
    // stop button is in place while the export works.
    FStatus = esActive;
    FPages->setCurrentIndex(2);
    FLogsMemo->clear();
    FActivity->Reset();
    UpdateButtons();
    // The execution reports progress through FActivity and writes log lines to the memo through a
    // TMemoLog.
    TTaskExecution execution({FActivity}, {std::make_shared<TMemoLog>(FLogsMemo)});
    run.Run(folder, transformation, targetCsName, execution);
    // The final status comes from the run, so an export ended by Terminate shows as stopped and a
    // completed one as done.
    FStatus = run.Stopped() ? esStoped : esDone;
    UpdateButtons();
}

void TExportForm::LoadAffine()
{
    TTransformData data;
    // Saved steps replace the page's values only when the profile holds them.
    if (TAffineStepsPrefs::Load(*FHelper->App()->UserProfile(), data))
        FTransformationPage->SetAffine(data);
}

bool TExportForm::SaveAffine()
{
    // Before Init there is no helper and so no profile to write to; closing is allowed.
    if (!FHelper)
        return true;
    try {
        TTransformData data;
        FTransformationPage->GetAffine(data);
        TAffineStepsPrefs::Save(*FHelper->App()->UserProfile(), data);
        return true;
    } catch (const std::exception& e) {
        UserQuestions().ShowError(this, ToQString(e.what()));
        return false;
    }
}

void ExecuteExportForm(QWidget* aParent, TZemisAPIHelper& aHelper, const TClassifier& aClassifier)
{
    // Checked before any widget is created; the form is initialised before exec so the tree and
    // the transformation page are filled when it appears.
    RequireWidgetApplication("Экспорт");
    TExportForm form(aParent);
    form.Init(aHelper, aClassifier);
    form.exec();
}

} // namespace Plankat
