#pragma once
// The dialog that asks for the GLOBALID value of the map object to find.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace Plankat {

class TSearchObjectForm : public QDialog {
    Q_OBJECT
public:
    explicit TSearchObjectForm(QWidget* aParent = nullptr);

    QString GlobalId() const;

    QLineEdit* GlobalIdEdit;
    QPushButton* SearchButton;
    QPushButton* CloseButton;
};

} // namespace Plankat
