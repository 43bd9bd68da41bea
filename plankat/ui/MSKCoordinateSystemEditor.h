#pragma once
// The editor of the zoned format "MSK": a name and a list of zones, each zone a full description
// with a required area of definition, chosen in the coordinate-system dialog.
#include "plankat/ui/CoordinateSystemEditor.h"

#include <QDialog>

#include <memory>

class QAction;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace Plankat {

class TMSKCoordinateReference;

class TMSKCoordinateSystemEditor : public TCoordinateSystemCustomEditor {
public:
    bool Edit(QWidget* anOwner, TCoordinateSystemCatalog& aCatalog, TCoordinateReferenceDef& aCoordinateReference) override;
};

class TMSKCoordinateSystemEditorForm : public QDialog {
    Q_OBJECT
public:
    // Raises the reading error of a parameter text that is not a zone list.
    TMSKCoordinateSystemEditorForm(QWidget* anOwner, TCoordinateSystemCatalog& aCatalog,
                                   const TCoordinateReferenceDef& aCoordinateReference);
    ~TMSKCoordinateSystemEditorForm() override;

    // The name and the zones as one description of the format "MSK".
    TCoordinateReferenceDef CoordinateReference() const;
    int ZoneCount() const;
    int SelectedZone() const;
    void SelectZone(int anIndex);
    // The commands of the buttons; each zone dialog is modal.
    void AddZone();
    void EditZone();
    void DeleteZone();
    // Raises the catalog's error for a description it refuses.
    void Test();

    void accept() override;

    QLineEdit* NameEdit() const { return FName; }
    QTreeWidget* Zones() const { return FZones; }

private:
    void RebuildZones(int aSelect);
    void UpdateButtons();
    static TCoordinateSystemEditorConfiguration ZoneConfiguration();

    TCoordinateSystemCatalog& FCatalog;
    std::shared_ptr<TMSKCoordinateReference> FReference;
    QLineEdit* FName;
    QTreeWidget* FZones;
    QPushButton* FEditButton;
    QPushButton* FDeleteButton;
    QAction* FEditAction;
    QAction* FDeleteAction;
};

} // namespace Plankat
