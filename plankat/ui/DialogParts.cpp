/*
 * Builds pieces for dialogs: a margin-free row with a top-aligned 32×32 standard icon beside
 * word-wrapped, named text, a button row whose leading stretch pushes buttons to the right, and a
 * named push button added to a layout.
 */
#include "plankat/ui/DialogParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace Plankat {

QWidget* IconTextRow(QWidget* aParent, QStyle::StandardPixmap anIcon, const QString& aText, const char* anObjectName)
{
    auto* row = new QWidget(aParent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(row);
    icon->setPixmap(row->style()->standardIcon(anIcon).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    auto* text = new QLabel(aText, row);
    text->setObjectName(anObjectName);
    text->setWordWrap(true);
    layout->addWidget(icon);
    layout->addWidget(text, 1);
    return row;
}

QHBoxLayout* AddButtonRow(QBoxLayout* aLayout)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    aLayout->addLayout(row);
    return row;
}

QPushButton* AddButton(QBoxLayout* aLayout, const QString& aText, const char* anObjectName)
{
    // The button has no parent until the layout reparents it to the widget that the layout belongs
    // to.
    auto* button = new QPushButton(aText);
    button->setObjectName(anObjectName);
    aLayout->addWidget(button);
    return button;
}

} // namespace Plankat
