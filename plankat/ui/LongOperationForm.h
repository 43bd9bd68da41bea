#pragma once
// The module's waiting window for operations without a dialog of their own ("Подождите..."): the
// caption of the innermost section, a busy indicator and, when the operation may be stopped, "Отмена".
// TLongOperation decides what it shows; this is only its Qt face.
#include "plankat/processing/LongOperation.h"

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace Plankat {

// Lets long operations keep the windows alive: the progress pump processes pending Qt events, and
// the long-operation window is drawn as a Qt window owned by anOwner (may be null). Does nothing
// without a widget application; calling it again only changes the owner.
void InstallQtProgressViews(QWidget* anOwner);

class TLongOperationForm : public QDialog {
    Q_OBJECT
public:
    explicit TLongOperationForm(QWidget* anOwner, bool aCanTerminate);

    void SetOperationName(const QString& aText);
    QLabel* OperationName() const { return FOperationName; }
    QPushButton* TerminateButton() const { return FTerminateButton; }

protected:
    // Closing the window is the stop button when there is one; otherwise it is ignored.
    void closeEvent(QCloseEvent* anEvent) override;
    void reject() override;

private:
    QLabel* FOperationName;
    QProgressBar* FAnimate;
    QWidget* FControlPanel;
    QPushButton* FTerminateButton;
};

} // namespace Plankat
