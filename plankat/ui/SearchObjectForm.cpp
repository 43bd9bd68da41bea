/*
 * Builds the dialog that asks for an object's global identifier: a label, a line edit, a rule, and
 * Find and Cancel buttons wired to accept and reject. The caller runs it and reads GlobalId(). Its
 * height is fixed, its width is free, and the constructor places it centred on a screen.
 */
#include "plankat/ui/SearchObjectForm.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace Plankat {

TSearchObjectForm::TSearchObjectForm(QWidget* aParent) : QDialog(aParent)
{
    setObjectName("SearchObjectForm");
    setWindowTitle("Поиск объекта");
    // Only a title, system menu and close button, so there are no minimize, maximize or help
    // buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setMinimumWidth(400);

    auto* label = new QLabel("Глобальный идентификатор объекта:", this);
    label->setObjectName("Label1");
    GlobalIdEdit = new QLineEdit(this);
    GlobalIdEdit->setObjectName("GlobalIdEdit");
    label->setBuddy(GlobalIdEdit);
    auto* rule = new QFrame(this);
    rule->setObjectName("Panel1");
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    SearchButton = new QPushButton("Найти", this);
    SearchButton->setObjectName("SearchButton");
    // Enter in the edit triggers the default button and so accepts.
    SearchButton->setDefault(true);
    CloseButton = new QPushButton("Отмена", this);
    CloseButton->setObjectName("CloseButton");
    connect(SearchButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SearchButton);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(GlobalIdEdit);
    // The stretch keeps the rule and the buttons at the bottom when the fixed height exceeds the
    // content.
    layout->addStretch();
    layout->addWidget(rule);
    layout->addLayout(buttons);
    // A fixed height that holds the rows whatever the font; the width follows the user.
    setFixedHeight(std::max(143, sizeHint().height()));
    // Centred on the screen (not on the parent window): placed here, so showing it keeps the place.
    adjustSize();
    // The parent's screen is used, else the primary screen. With neither, the dialog keeps its
    // default position.
    if (const QScreen* screen = aParent ? aParent->screen() : QGuiApplication::primaryScreen()) {
        QRect place = geometry();
        place.moveCenter(screen->availableGeometry().center());
        move(place.topLeft());
    }
}

// The raw text, untrimmed; an empty field gives an empty string.
QString TSearchObjectForm::GlobalId() const { return GlobalIdEdit->text(); }

} // namespace Plankat
