/*
 * A two-page dialog. The first page holds four check boxes and the Run and Close buttons; the
 * second holds a TTaskRunPanel showing the journal. Run copies the check box states into the
 * processor's GLOBALID and CLASSID sub-processors and runs the processor once, synchronously, with
 * the panel's execution. It then logs and turns the panel's cancel button into a close button. The
 * processor is held by reference, and ExecuteAutoFillDialog shows the dialog modally on the stack.
 */
#include "plankat/ui/AutoFillForm.h"

#include "plankat/processing/AutoFillObjectsProcessor.h"
#include "plankat/ui/DialogParts.h"
#include "plankat/ui/Messages.h"
#include "plankat/ui/QtText.h"
#include "plankat/ui/TaskRunPanel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace Plankat {

namespace {

// A group of the two check boxes of one field, both checked.
QGroupBox* FieldGroup(QWidget* aParent, const char* aTitle, const char* aFailedText, QCheckBox*& anEmpty,
                      QCheckBox*& aFailed, const char* anEmptyName, const char* aFailedName)
{
    auto* group = new QGroupBox(ToQString(aTitle), aParent);
    anEmpty = new QCheckBox(ToQString("Заполнять поле новым значением если оно пустое"), group);
    aFailed = new QCheckBox(ToQString(aFailedText), group);
    // Each box gets a distinct object name, so it can be found by name.
    anEmpty->setObjectName(anEmptyName);
    aFailed->setObjectName(aFailedName);
    anEmpty->setChecked(true);
    aFailed->setChecked(true);
    auto* layout = new QVBoxLayout(group);
    layout->addWidget(anEmpty);
    layout->addWidget(aFailed);
    return group;
}

} // namespace

TAutoFillForm::TAutoFillForm(QWidget* aParent, TAutoFillObjectsProcessor& aProcessor)
    : TTaskRunDialog(aParent), FProcessor(aProcessor), FPages(new QStackedWidget(this))
{
    setObjectName("AutoFillForm");
    setWindowTitle(ToQString("Заполнение системных полей"));
    resize(600, 420);

    // Created without a parent; the stacked widget takes ownership when the page is added.
    auto* parameters = new QWidget;
    auto* parametersLayout = new QVBoxLayout(parameters);
    auto* outer = new QGroupBox(ToQString(" Параметры: "), parameters);
    auto* outerLayout = new QVBoxLayout(outer);
    outerLayout->addWidget(FieldGroup(outer, "Автоматическое заполнение поля GLOBALID",
                                      "Заполнять поле новым значением если оно не соотвествует стандарту",
                                      FFillEmptyGlobalIDCheckBox, FFillFailedGlobalIDCheckBox,
                                      "FillEmptyGlobalIDCheckBox", "FillFailedGlobalIDCheckBox"));
    outerLayout->addWidget(FieldGroup(outer, "Автоматическое заполнение полей CLASSID",
                                      "Заполнять поле новым значением если оно не соотвествует CLASSID класса",
                                      FFillEmptyClassIDCheckBox, FFillFailedClassIDCheckBox,
                                      "FillEmptyClassIDCheckBox", "FillFailedClassIDCheckBox"));
    outerLayout->addStretch(1);
    parametersLayout->addWidget(outer, 1);
    QHBoxLayout* buttons = AddButtonRow(parametersLayout);
    FRunButton = AddButton(buttons, ToQString("Запустить"), "RunButton");
    QPushButton* close = AddButton(buttons, ToQString("Закрыть"), "CloseButton");

    FRunPanel = new TTaskRunPanel;

    // The addWidget order fixes the page indexes: parameters is 0 and the journal is 1, matching
    // TPage.
    FPages->addWidget(parameters);
    FPages->addWidget(FRunPanel);
    FPages->setCurrentIndex(pgParameters);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FPages);

    connect(FRunButton, &QPushButton::clicked, this, &TAutoFillForm::Run);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Until Run has finished, this handler does nothing; after FRunDone is set, the same button
    // rejects the dialog.
    connect(FRunPanel->CancelButton(), &QPushButton::clicked, this, [this] {
        if (FRunDone)
            QDialog::reject();
    });
}

int TAutoFillForm::CurrentPage() const { return FPages->currentIndex(); }

void TAutoFillForm::Run()
{
    // Ignores a second click that arrives while a run is in progress.
    if (FRunPanel->Running())
        return;
    FRunPanel->BeginRun();
    FRunPanel->Log().WriteInfo("Запуск процесса заполнения полей объектов");
    FPages->setCurrentIndex(pgJournal);
    // The four flags are set from the boxes on every run and always before Process, so unticking a
    // box between runs takes effect.
    FProcessor.FGUIDObjectProcessor->FFillEmpty = FFillEmptyGlobalIDCheckBox->isChecked();
    FProcessor.FGUIDObjectProcessor->FFillFailed = FFillFailedGlobalIDCheckBox->isChecked();
    FProcessor.FClassIDObjectProcessor->FFillEmpty = FFillEmptyClassIDCheckBox->isChecked();
    FProcessor.FClassIDObjectProcessor->FFillFailed = FFillFailedClassIDCheckBox->isChecked();
    std::string error;
    // The exception is caught so the button, the flag and EndRun are finalized in every case, and
    // the error is shown afterwards.
    try {
        FProcessor.Process(FRunPanel->Execution());
    } catch (const std::exception& e) {
        error = e.what();
    }
    // "Отмена" becomes "Закрыть" however the run ended, so the dialog can always be closed.
    FRunPanel->CancelButton()->setText(ToQString("Закрыть"));
    FRunDone = true;
    FRunPanel->Log().WriteInfo("Процесс завершен");
    FRunPanel->EndRun();
    // After a failure, neither the summary lines nor the completion message are written.
    if (!error.empty()) {
        ShowErrorMessage(this, error);
        return;
    }
    FRunPanel->Log().WriteInfo("");
    for (const std::string& line : FProcessor.SummaryLines())
        FRunPanel->Log().WriteInfo(line);
    ShowInformationMessage(this, "Операция завершена");
}


// aHelper is not used here. Without a widget application, the call returns without showing
// anything.
void ExecuteAutoFillDialog(QWidget* aParent, TZemisAPIHelper& /*aHelper*/, TAutoFillObjectsProcessor& aProcessor)
{
    if (!HasWidgetApplication())
        return;
    TAutoFillForm form(aParent, aProcessor);
    form.exec();
}

} // namespace Plankat
