#pragma once
// Pieces the module's dialogs are laid out with.
#include <QString>
#include <QStyle>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace Plankat {

// A row of an icon (a standard one) and a word-wrapped text.
QWidget* IconTextRow(QWidget* aParent, QStyle::StandardPixmap anIcon, const QString& aText, const char* anObjectName);
// A row for buttons at the right, added to the layout.
QHBoxLayout* AddButtonRow(QBoxLayout* aLayout);
// A push button with its object name, added to the layout.
QPushButton* AddButton(QBoxLayout* aLayout, const QString& aText, const char* anObjectName);

} // namespace Plankat
