#pragma once
// The modal dialog of one transformation step: two number editors "По Х:" and "По Y:" for a
// translation, a scaling or a shear, an angle editor for a rotation.
#include <QDialog>

namespace Plankat {

class TAngleEdit;
class TNumberEdit;
class TTransformItem;

class TTransformItemDialog : public QDialog {
    Q_OBJECT
public:
    // Shows the values of anItem; they are written back by Execute when the user confirms.
    TTransformItemDialog(QWidget* aParent, TTransformItem& anItem);
    // True when "ОК" was pressed (and the item then holds the entered values).
    bool Execute();

    TNumberEdit* XEdit() const { return FX; }
    TNumberEdit* YEdit() const { return FY; }
    TAngleEdit* AngleEdit() const { return FAngle; }

    void accept() override;

protected:
    // The rotation dialog stands centred over the control that opened it, the others over its window.
    void showEvent(QShowEvent* anEvent) override;

private:
    TTransformItem& FItem;
    TNumberEdit* FX = nullptr;
    TNumberEdit* FY = nullptr;
    TAngleEdit* FAngle = nullptr;
};

// The dialog title of a step kind ("Смещение", "Увел./Сжатие", "Поворот", "Сдвиг").
const char* TransformItemTitle(const TTransformItem& anItem);

} // namespace Plankat
