/*
 * Builds and shows the dialog that reports the end of an import: a read-only text holding the
 * message and two buttons, one opening the journal file and one closing. Init must run before exec
 * so the text and the journal path are set, and ExecuteFinallyMessageForm does both in that order
 * on a stack object.
 */
#include "plankat/ui/FinallyMessageForm.h"

#include "plankat/ui/QtText.h"
#include "plankat/ui/UserQuestions.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace Plankat {

TFinallyMessageForm::TFinallyMessageForm(QWidget* aParent) : QDialog(aParent)
{
    setWindowTitle("Импорт завершен");
    setObjectName("FinallyMessageForm");
    setMinimumSize(400, 150);
    auto* layout = new QVBoxLayout(this);
    FMessage = new QPlainTextEdit;
    FMessage->setObjectName("MessageMemo");
    FMessage->setReadOnly(true);
    FMessage->setFrameShape(QFrame::NoFrame);
    FMessage->setBackgroundVisible(false);
    QPalette palette = FMessage->palette();
    // The text area takes the window colour, so the message sits on the dialog background instead
    // of a white edit box.
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    FMessage->setPalette(palette);
    layout->addWidget(FMessage, 1);
    auto* buttons = new QHBoxLayout;
    auto* journal = new QPushButton("Журнал...");
    journal->setObjectName("LogButton");
    auto* close = new QPushButton("Закрыть");
    close->setObjectName("CloseButton");
    close->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(journal);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // The path is read at click time, so it is whatever Init stored last.
    connect(journal, &QPushButton::clicked, this, [this] { UserQuestions().OpenFile(FLogFilePath); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    resize(560, 180);
}

void TFinallyMessageForm::Init(const std::string& aMessage, const std::string& aLogFilePath)
{
    FLogFilePath = aLogFilePath;
    // Windows line ends become single newlines; a lone "\n" passes unchanged.
    FMessage->setPlainText(ToQString(aMessage).replace("\r\n", "\n"));
}

void TFinallyMessageForm::showEvent(QShowEvent* anEvent)
{
    QDialog::showEvent(anEvent);
    // The dialog is centred on the primary screen, not over the parent, each time it is shown;
    // without a primary screen it stays where Qt placed it.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void ExecuteFinallyMessageForm(QWidget* aParent, const std::string& aMessage, const std::string& aLogFilePath)
{
    TFinallyMessageForm form(aParent);
    form.Init(aMessage, aLogFilePath);
    form.exec();
}

} // namespace Plankat
