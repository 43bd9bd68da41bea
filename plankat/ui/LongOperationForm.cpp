/*
 * Connects TLongOperation's progress display to Qt. InstallQtProgressViews registers a factory
 * that makes one TQtLongOperationView per request, and each view creates, updates and deletes a
 * TLongOperationForm, a modal busy dialog with an optional Cancel button. Cancel, the window's
 * close box and Escape all lead to TLongOperation::TerminateClicked, but only while the button is
 * enabled. The owner widget sits in a static QPointer that each install call replaces, so views
 * made later are parented to the latest owner.
 */
#include "plankat/ui/LongOperationForm.h"

#include "plankat/processing/TaskActivity.h"
#include "plankat/ui/Messages.h"
#include "plankat/ui/QtText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace Plankat {

namespace {

class TQtLongOperationView : public ILongOperationView {
public:
    explicit TQtLongOperationView(QWidget* anOwner) : FOwner(anOwner) {}
    // Deleting the view deletes its form.
    ~TQtLongOperationView() override { Close(); }

    void Show(bool aCanTerminate) override
    {
        FForm = new TLongOperationForm(FOwner, aCanTerminate);
        FForm->show();
        if (aCanTerminate)
            FForm->TerminateButton()->setFocus();
    }
    void SetCaption(const std::string& aCaption) override
    {
        if (FForm)
            FForm->SetOperationName(ToQString(aCaption));
    }
    void Repaint() override
    {
        if (FForm) {
            FForm->show();
            FForm->repaint();
        }
    }
    // If the form is already gone, data() is null and the delete does nothing.
    void Close() override { delete FForm.data(); }
    bool ConfirmCancel() override
    {
        // If the form is gone, the QPointer yields null and the question is asked without a
        // parent.
        return AskYesNo(FForm, "Операция будет прервана. Завершить?", "Предупреждение");
    }

private:
    QPointer<QWidget> FOwner;
    QPointer<TLongOperationForm> FForm;
};

QPointer<QWidget>& ViewOwner()
{
    static QPointer<QWidget> owner;
    return owner;
}

} // namespace

void InstallQtProgressViews(QWidget* anOwner)
{
    // Without a widget application nothing is installed or changed.
    if (!HasWidgetApplication())
        return;
    ViewOwner() = anOwner;
    // The hook and the factory are set only once; later calls only change the owner, which the
    // factory reads through ViewOwner each time it makes a view.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // The hook processes pending Qt events whenever it is called.
    SetMessagePumpHook([] { QCoreApplication::processEvents(); });
    TLongOperation::Instance().SetViewFactory([] { return std::make_unique<TQtLongOperationView>(ViewOwner()); });
}

TLongOperationForm::TLongOperationForm(QWidget* anOwner, bool aCanTerminate)
    : QDialog(anOwner), FOperationName(new QLabel(this)), FAnimate(new QProgressBar(this)), FControlPanel(new QWidget(this)),
      FTerminateButton(new QPushButton(ToQString("Отмена"), FControlPanel))
{
    setObjectName("LongOperationForm");
    setWindowTitle(ToQString("Подождите..."));
    setWindowModality(Qt::ApplicationModal);
    // Only the view deletes the form; Qt does not delete it on close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    FOperationName->setObjectName("OperationName");
    FOperationName->setWordWrap(true);
    FOperationName->setAlignment(Qt::AlignCenter);
    FOperationName->setMinimumWidth(360);
    FAnimate->setObjectName("Animate");
    FAnimate->setRange(0, 0); // busy
    FAnimate->setTextVisible(false);
    FTerminateButton->setObjectName("TerminateButton");
    FControlPanel->setObjectName("ControlPanel");

    auto* panel = new QHBoxLayout(FControlPanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addStretch(1);
    panel->addWidget(FTerminateButton);
    panel->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FAnimate);
    layout->addWidget(FOperationName);
    layout->addWidget(FControlPanel);
    // Without termination the panel is hidden and the button disabled, and that disabled state is
    // what closeEvent and reject test.
    FControlPanel->setVisible(aCanTerminate);
    FTerminateButton->setEnabled(aCanTerminate);
    connect(FTerminateButton, &QPushButton::clicked, this, [] { TLongOperation::Instance().TerminateClicked(); });
}

void TLongOperationForm::SetOperationName(const QString& aText)
{
    FOperationName->setText(aText);
    adjustSize();
}

void TLongOperationForm::closeEvent(QCloseEvent* anEvent)
{
    // The window never closes on its own: it asks for termination and waits for its view to delete
    // it.
    anEvent->ignore();
    if (FTerminateButton->isEnabled())
        TLongOperation::Instance().TerminateClicked();
}

void TLongOperationForm::reject()
{
    // Escape arrives here; QDialog::reject is not called, so the form stays open.
    if (FTerminateButton->isEnabled())
        TLongOperation::Instance().TerminateClicked();
}

} // namespace Plankat
