#pragma once
// The dialog that fills the system fields GLOBALID and CLASSID of every classifier object: the four
// choices, then the run with its journal and the closing counts.
#include "plankat/ui/TaskRunPanel.h"

class QCheckBox;
class QPushButton;
class QStackedWidget;

namespace Plankat {

class TAutoFillObjectsProcessor;
class TZemisAPIHelper;

class TAutoFillForm : public TTaskRunDialog {
    Q_OBJECT
public:
    enum TPage { pgParameters = 0, pgJournal = 1 };

    // The processor must outlive the dialog.
    TAutoFillForm(QWidget* aParent, TAutoFillObjectsProcessor& aProcessor);

    // "Запустить": the choices into the processor, one run, its journal and counts.
    void Run();

    int CurrentPage() const;
    QCheckBox* FillEmptyGlobalIDCheckBox() const { return FFillEmptyGlobalIDCheckBox; }
    QCheckBox* FillFailedGlobalIDCheckBox() const { return FFillFailedGlobalIDCheckBox; }
    QCheckBox* FillEmptyClassIDCheckBox() const { return FFillEmptyClassIDCheckBox; }
    QCheckBox* FillFailedClassIDCheckBox() const { return FFillFailedClassIDCheckBox; }
    QPushButton* RunButton() const { return FRunButton; }

private:
    TAutoFillObjectsProcessor& FProcessor;
    QStackedWidget* FPages;
    QCheckBox* FFillEmptyGlobalIDCheckBox;
    QCheckBox* FFillFailedGlobalIDCheckBox;
    QCheckBox* FFillEmptyClassIDCheckBox;
    QCheckBox* FFillFailedClassIDCheckBox;
    QPushButton* FRunButton;
    bool FRunDone = false; // "Отмена" has become "Закрыть"
};

// Shows the dialog modally (nothing without a widget application). The processor reaches the host
// through its own helper; aHelper is the one the panel hands every dialog.
void ExecuteAutoFillDialog(QWidget* aParent, TZemisAPIHelper& aHelper, TAutoFillObjectsProcessor& aProcessor);

} // namespace Plankat
