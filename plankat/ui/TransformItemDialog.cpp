/*
 * A modal dialog that edits one transformation step in place. The constructor picks the editors by
 * the item's dynamic type: an angle editor for a rotation, two number editors for any
 * TTransformXYItem. accept validates the editors and writes the values back into the item before
 * the dialog closes. Because of this, Execute reports true only after the item holds the new
 * values.
 */
#include "plankat/ui/TransformItemDialog.h"

#include "plankat/geometry/TransformData.h"
#include "plankat/ui/AngleEdit.h"
#include "plankat/ui/Messages.h"
#include "plankat/ui/NumberEdit.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

namespace Plankat {

const char* TransformItemTitle(const TTransformItem& anItem)
{
    // The kinds are tried in this order. Any item that is not a translation, scaling or rotation
    // is titled "Сдвиг".
    if (dynamic_cast<const TTransformTranslationItem*>(&anItem))
        return "Смещение";
    if (dynamic_cast<const TTransformScalingItem*>(&anItem))
        return "Увел./Сжатие";
    if (dynamic_cast<const TTransformRotationItem*>(&anItem))
        return "Поворот";
    return "Сдвиг";
}

TTransformItemDialog::TTransformItemDialog(QWidget* aParent, TTransformItem& anItem) : QDialog(aParent), FItem(anItem)
{
    setWindowTitle(QString::fromUtf8(TransformItemTitle(anItem)));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    // The rotation check comes first. An item that is neither a rotation nor a TTransformXYItem
    // gets no editors, and OK simply closes the dialog.
    if (auto* rotation = dynamic_cast<TTransformRotationItem*>(&anItem)) {
        FAngle = new TAngleEdit(this);
        FAngle->SetAngle(rotation->Angle());
        FAngle->SetView(avDegreesMinutesSeconds);
        form->addRow(QStringLiteral("Угол"), FAngle);
    } else if (auto* xy = dynamic_cast<TTransformXYItem*>(&anItem)) {
        FX = new TNumberEdit(this);
        FY = new TNumberEdit(this);
        FX->setObjectName("X");
        FY->setObjectName("Y");
        FX->SetValue(xy->X());
        FY->SetValue(xy->Y());
        if (dynamic_cast<TTransformScalingItem*>(&anItem)) {
            FX->SetAllowZero(false);
            FY->SetAllowZero(false);
        }
        form->addRow(QStringLiteral("По Х:"), FX);
        form->addRow(QStringLiteral("По Y:"), FY);
    }
    QDialogButtonBox* buttons = CreateOkCancelButtons(*this);
    layout->addWidget(buttons);
    // The minimum width is forty '0' digits in the dialog's font.
    setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 40);
}

void TTransformItemDialog::accept()
{
    // The first invalid editor keeps the dialog open and takes the focus.
    std::string error;
    // Every value is checked before anything is written, with X checked before Y. A bad entry
    // therefore leaves the item completely unchanged.
    if (FAngle) {
        double angle = 0;
        if (!FAngle->TryGetAngle(angle, error)) {
            ShowErrorMessage(this, error);
            FAngle->setFocus();
            return;
        }
        // FAngle exists only when the constructor found a rotation item, so the cast matches the
        // item's type.
        static_cast<TTransformRotationItem&>(FItem).SetAngle(angle);
    } else if (FX && FY) {
        double values[2] = {0, 0};
        TNumberEdit* edits[2] = {FX, FY};
        for (int i = 0; i < 2; ++i) {
            if (!edits[i]->TryGetValue(values[i], error)) {
                ShowErrorMessage(this, error);
                edits[i]->setFocus();
                return;
            }
        }
        static_cast<TTransformXYItem&>(FItem).SetXY(values[0], values[1]);
    }
    QDialog::accept();
}

void TTransformItemDialog::showEvent(QShowEvent* anEvent)
{
    QDialog::showEvent(anEvent);
    if (FAngle && parentWidget())
        move(parentWidget()->mapToGlobal(parentWidget()->rect().center()) - rect().center());
}

// exec is modal. Accepted is reached only through accept, after the values are written.
bool TTransformItemDialog::Execute() { return exec() == QDialog::Accepted; }

} // namespace Plankat
