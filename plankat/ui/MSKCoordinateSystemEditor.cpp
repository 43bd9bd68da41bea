/*
 * Edits a zoned "MSK" coordinate system as a name plus a list of zones. Edit runs the form modally
 * and writes back the assembled description only on acceptance. The form copies the incoming
 * description into its own TMSKCoordinateReference, so every add, edit or delete changes
 * FReference and is followed by RebuildZones, which refills the tree and reselects a row.
 * UpdateButtons ties the edit and delete buttons and menu entries to that selection.
 * CoordinateReference assembles the result, and accept closes only after the catalog's Test
 * succeeds.
 */
#include "plankat/ui/MSKCoordinateSystemEditor.h"

#include "plankat/crs/CoordinateSystemCatalog.h"
#include "plankat/crs/ZemisCoordinateSystemProvider.h"
#include "plankat/crs/json/JSONText.h"
#include "plankat/support/Text.h"
#include "plankat/ui/Messages.h"
#include "plankat/ui/QtText.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Plankat {

bool TMSKCoordinateSystemEditor::Edit(QWidget* anOwner, TCoordinateSystemCatalog& aCatalog,
                                      TCoordinateReferenceDef& aCoordinateReference)
{
    TMSKCoordinateSystemEditorForm form(anOwner, aCatalog, aCoordinateReference);
    if (form.exec() != QDialog::Accepted)
        return false;
    // Reached only on acceptance; on cancel the caller's description is left exactly as it came
    // in.
    aCoordinateReference = form.CoordinateReference();
    return true;
}

TCoordinateSystemEditorConfiguration TMSKCoordinateSystemEditorForm::ZoneConfiguration()
{
    // A zone needs its bounds and cannot be zoned itself.
    return {{cseNeedBounds, cseDisableList, cseDisableSwitchXY}, "MSK"};
}

TMSKCoordinateSystemEditorForm::TMSKCoordinateSystemEditorForm(QWidget* anOwner, TCoordinateSystemCatalog& aCatalog,
                                                               const TCoordinateReferenceDef& aCoordinateReference)
    : QDialog(anOwner), FCatalog(aCatalog), FReference(std::make_shared<TMSKCoordinateReference>())
{
    // Through the JSON form, as the zone list is stored.
    TJSONValue json;
    aCoordinateReference.WriteToJson(json.AsObject());
    FReference->ReadFromJson(json.AsObject());

    setWindowTitle(QStringLiteral("Редактирование параметров координатной системы"));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    FName = new QLineEdit(ToQString(aCoordinateReference.Caption), this);
    FName->setPlaceholderText(QStringLiteral("Имя системы координат"));
    layout->addWidget(FName);

    auto* middle = new QHBoxLayout;
    FZones = new QTreeWidget(this);
    FZones->setHeaderLabels({QStringLiteral("Имя"), QStringLiteral("Параметры"), QStringLiteral("Границы")});
    FZones->setRootIsDecorated(false);
    FZones->setSelectionMode(QAbstractItemView::SingleSelection);
    FZones->setContextMenuPolicy(Qt::ActionsContextMenu);
    FZones->header()->setStretchLastSection(true);
    // Runs inside RunGuarded, like every command here, so an exception raised while editing
    // becomes an error box instead of leaving the event loop.
    connect(FZones, &QTreeWidget::itemDoubleClicked, this, [this] { RunGuarded(this, [this] { EditZone(); }); });
    connect(FZones, &QTreeWidget::itemSelectionChanged, this, &TMSKCoordinateSystemEditorForm::UpdateButtons);
    middle->addWidget(FZones, 1);

    auto* side = new QVBoxLayout;
    // Each command gets a side button and a matching action on the tree; with ActionsContextMenu
    // the tree's actions form its right-click menu. Both call the same member through RunGuarded,
    // and the pair is returned so edit and delete can be enabled together.
    auto command = [this, side](const char* aCaption, void (TMSKCoordinateSystemEditorForm::*aCommand)()) {
        auto run = [this, aCommand] { RunGuarded(this, [this, aCommand] { (this->*aCommand)(); }); };
        auto* button = new QPushButton(QString::fromUtf8(aCaption), this);
        // Without autoDefault these buttons never take Enter, which stays with the default "ОК"
        // button.
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, run);
        auto* action = new QAction(QString::fromUtf8(aCaption), FZones);
        connect(action, &QAction::triggered, this, run);
        FZones->addAction(action);
        side->addWidget(button);
        return std::make_pair(button, action);
    };
    command("Добавить ...", &TMSKCoordinateSystemEditorForm::AddZone);
    auto edit = command("Изменить ...", &TMSKCoordinateSystemEditorForm::EditZone);
    auto remove = command("Удалить", &TMSKCoordinateSystemEditorForm::DeleteZone);
    FEditButton = edit.first;
    FEditAction = edit.second;
    FDeleteButton = remove.first;
    FDeleteAction = remove.second;
    QFont bold = edit.second->font();
    bold.setBold(true);
    edit.second->setFont(bold); // the default entry of the menu
    side->addStretch(1);
    middle->addLayout(side);
    layout->addLayout(middle, 1);

    auto* bottom = new QHBoxLayout;
    auto* test = new QPushButton(QStringLiteral("Тестировать"), this);
    test->setAutoDefault(false);
    connect(test, &QPushButton::clicked, this, [this] {
        // The success box appears only when Test raised nothing; otherwise RunGuarded has already
        // shown the error.
        if (RunGuarded(this, [this] { Test(); }))
            ShowInformationMessage(this, "Система координат задана корректно");
    });
    QDialogButtonBox* buttons = CreateOkCancelButtons(*this);
    bottom->addWidget(test);
    bottom->addWidget(buttons, 1);
    layout->addLayout(bottom);

    // Fills the tree and selects the first zone if there is one, which also sets the initial
    // enabled state of edit and delete.
    RebuildZones(0);
    resize(640, 360);
}

TMSKCoordinateSystemEditorForm::~TMSKCoordinateSystemEditorForm() = default;

int TMSKCoordinateSystemEditorForm::ZoneCount() const { return FReference->Zones().Count(); }

int TMSKCoordinateSystemEditorForm::SelectedZone() const
{
    QTreeWidgetItem* row = FZones->currentItem();
    // A current item can outlive clearSelection, so a row counts only when it is also selected;
    // otherwise the result is -1.
    return row && row->isSelected() ? FZones->indexOfTopLevelItem(row) : -1;
}

void TMSKCoordinateSystemEditorForm::SelectZone(int anIndex)
{
    // Clearing first means an out-of-range index leaves nothing selected; for example,
    // SelectZone(0) on an empty list disables edit and delete.
    FZones->clearSelection();
    if (anIndex >= 0 && anIndex < FZones->topLevelItemCount())
        FZones->setCurrentItem(FZones->topLevelItem(anIndex));
    UpdateButtons();
}

void TMSKCoordinateSystemEditorForm::RebuildZones(int aSelect)
{
    FZones->clear();
    // Rows are added in zone order, so a row index equals a zone index, which SelectedZone,
    // EditZone and DeleteZone rely on.
    for (const TCoordinateReferencePtr& zone : FReference->Zones().Items()) {
        const TCoordinateReferenceDef& def = zone->Def();
        new QTreeWidgetItem(FZones, {ToQString(zone->Caption()), ToQString(def.Parameters),
                                     def.FBoundingBoxValid ? ToQString(def.FBoundingBox.ToString()) : QString()});
    }
    // Only the name and parameters columns are fitted; the bounds column stretches as the last
    // section.
    for (int column = 0; column < 2; ++column)
        FZones->resizeColumnToContents(column);
    // The zone that was selected stays selected, otherwise the first.
    SelectZone(aSelect >= 0 && aSelect < ZoneCount() ? aSelect : 0);
}

void TMSKCoordinateSystemEditorForm::UpdateButtons()
{
    const bool selected = SelectedZone() >= 0;
    FEditAction->setEnabled(selected);
    FDeleteAction->setEnabled(selected);
    FEditButton->setEnabled(selected);
    FDeleteButton->setEnabled(selected);
}

void TMSKCoordinateSystemEditorForm::AddZone()
{
    TCoordinateReferenceDef zone;
    if (!EditCoordinateSystem(this, FCatalog, zone, ZoneConfiguration()))
        return;
    // The new zone goes to the end and is selected there as ZoneCount() - 1.
    FReference->Zones().Add(std::make_shared<TCoordinateReference>(zone));
    RebuildZones(ZoneCount() - 1);
}

void TMSKCoordinateSystemEditorForm::EditZone()
{
    const int selected = SelectedZone();
    if (selected < 0)
        return;
    const TCoordinateReferencePtr& zone = FReference->Zones().Items()[size_t(selected)];
    // A copy is edited so that cancelling the zone dialog leaves the zone untouched; SetDef
    // applies the change only on acceptance.
    TCoordinateReferenceDef def = zone->Def();
    if (!EditCoordinateSystem(this, FCatalog, def, ZoneConfiguration()))
        return;
    zone->SetDef(def);
    RebuildZones(selected);
}

void TMSKCoordinateSystemEditorForm::DeleteZone()
{
    const int selected = SelectedZone();
    if (selected < 0)
        return;
    // A new list is built without the selected zone and then assigned over the old one.
    TCoordinateReferenceList kept;
    for (int i = 0; i < ZoneCount(); ++i)
        if (i != selected)
            kept.Add(FReference->Zones().Items()[size_t(i)]);
    FReference->Zones() = kept;
    // The selection keeps its position, or moves to the new last row. With 3 zones, deleting index
    // 2 gives min(2, 1) = 1. Deleting the only zone gives -1, which RebuildZones turns into 0, and
    // with an empty tree that selects nothing.
    RebuildZones(std::min(selected, ZoneCount() - 1));
}

TCoordinateReferenceDef TMSKCoordinateSystemEditorForm::CoordinateReference() const
{
    // UpdateParameters is called before Def is copied, so the returned description reflects the
    // zone list as it stands now.
    FReference->UpdateParameters();
    TCoordinateReferenceDef result = FReference->Def();
    // The typed name is trimmed, and the format is always set to "MSK".
    result.Caption = Trim(ToUtf8(FName->text()));
    result.Format = "MSK";
    return result;
}

// Tests the fully assembled description, including the typed name.
void TMSKCoordinateSystemEditorForm::Test() { FCatalog.TestCoordinateSystem(CoordinateReference()); }

// OK is wired to accept, so the dialog closes only when the catalog accepts the description;
// otherwise the error is shown and the dialog stays open.
void TMSKCoordinateSystemEditorForm::accept()
{
    if (RunGuarded(this, [this] { Test(); }))
        QDialog::accept();
}

} // namespace Plankat
