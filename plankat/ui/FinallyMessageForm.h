#pragma once
// The window that ends an import with problems: the message and a button that opens the journal.
#include <QDialog>

#include <string>

class QPlainTextEdit;
class QPushButton;

namespace Plankat {

// Shows the window modally; "Журнал..." opens aLogFilePath with the desktop's program for it.
void ExecuteFinallyMessageForm(QWidget* aParent, const std::string& aMessage, const std::string& aLogFilePath);

class TFinallyMessageForm : public QDialog {
    Q_OBJECT
public:
    explicit TFinallyMessageForm(QWidget* aParent = nullptr);
    // The message may break lines with "\r\n" or "\n".
    void Init(const std::string& aMessage, const std::string& aLogFilePath);

protected:
    void showEvent(QShowEvent* anEvent) override;

private:
    std::string FLogFilePath;
    QPlainTextEdit* FMessage;
};

} // namespace Plankat
