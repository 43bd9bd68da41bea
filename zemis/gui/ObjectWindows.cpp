/*
 * Builds the host's read-only property windows. Each builder collects name/value rows under a
 * temporary root item. NewWindow then moves those rows into a QTreeWidget inside a dialog that
 * deletes itself when closed, sized from its column widths. NewHostWindow picks the builder by
 * window name. MapObjectWindow lists a map object's layer, bounds, shapes with their parts and
 * vertices, and its semantic values. ExplorerWindow tries the identifier against each kind of
 * metadata object in turn. When the identifier names nothing, both builders throw EZemisHostError
 * before any dialog exists.
 */
#include "zemis/gui/ObjectWindows.h"

#include "plankat/support/Numbers.h"

#include <QDialogButtonBox>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace Zemis {

using namespace Plankat;

namespace {

// Rows past this count are replaced by one "…" row with the rest as a number: a part of 1500
// vertices lists 1000 rows and then "ещё 500".
const int cMaxVertices = 1000; // vertices listed per part
// Caps the first column, and the second column's share of the dialog width, in NewWindow.
const int cMaxColumn = 520;    // pixels a column may take when sized to its contents

QString Q(const std::string& aText) { return QString::fromStdString(aText); }

// The new item belongs to its parent from construction. The returned pointer serves only to hang
// child rows under it.
QTreeWidgetItem* Row(QTreeWidgetItem* aParent, const std::string& aName, const std::string& aValue = {})
{
    auto* item = new QTreeWidgetItem(aParent, {Q(aName), Q(aValue)});
    // Long names do not fit their column.
    item->setToolTip(0, item->text(0));
    item->setToolTip(1, item->text(1));
    return item;
}

// Two coordinates as fixed-point text with two decimals, separated by two spaces; used for bounds
// and vertices alike.
std::string Point(double x, double y) { return FormatFixed(x, 2) + "  " + FormatFixed(y, 2); }

// "Name [ID]".
std::string Named(const std::string& aName, const std::string& anId) { return aName + " [" + anId + "]"; }

// A node listing the members of a host collection by name and identifier.
template <class TList> void AddList(QTreeWidgetItem* aParent, const std::string& aTitle, const TList& aList)
{
    // The title node is added even when the list is empty, so it then shows with no children.
    auto* node = Row(aParent, aTitle);
    for (int i = 0, n = aList->Count(); i < n; ++i) {
        auto item = aList->Item(i);
        // The member's name goes in the first column and its identifier in the second.
        Row(node, item->Name(), item->ID());
    }
}

// The window shows the rows under aRoot (they move to the window).
QDialog* NewWindow(QWidget* aParent, const QString& aTitle, QTreeWidgetItem* aRoot)
{
    // With WA_DeleteOnClose the dialog frees itself and its tree when closed, so a caller must not
    // keep the pointer past that.
    auto* dialog = new QDialog(aParent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(aTitle);
    auto* tree = new QTreeWidget(dialog);
    tree->setHeaderLabels({"Свойство", "Значение"});
    // takeChildren empties aRoot. Callers build aRoot on their stack, so the rows must leave it
    // here or they would be deleted with it when the caller returns.
    tree->addTopLevelItems(aRoot->takeChildren());
    // Shapes' parts and semantic fields open; vertices stay folded.
    tree->expandToDepth(1);
    // Names and values whole, up to a width that still fits a screen.
    tree->resizeColumnToContents(0);
    tree->resizeColumnToContents(1);
    // Adds 16 pixels of padding to the name column, then caps it at cMaxColumn.
    tree->setColumnWidth(0, std::min(tree->columnWidth(0) + 16, cMaxColumn));
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton("Закрыть", QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(tree);
    layout->addWidget(buttons);
    // Worked example: column 0 at 200 and column 1 at 700 give 200 + 520 + 60 = 780, which lies
    // inside [560, 1040]. Two narrow columns of 100 each give 260, which is raised to 560.
    int width = tree->columnWidth(0) + std::min(tree->columnWidth(1), cMaxColumn) + 60;
    dialog->resize(std::clamp(width, 560, 2 * cMaxColumn), 480);
    return dialog;
}

// Only tables with LinkType 0 are listed, each as a node with one row per field. A field with an
// empty caption is shown under its field name.
void AddSemantics(QTreeWidgetItem* aParent, IZemisLayer& aLayer, IZemisSemData& aData)
{
    auto tables = aLayer.SemTables();
    for (int t = 0; t < tables->Count(); ++t) {
        auto table = tables->Item(t);
        if (table->LinkType() != 0) continue;
        auto* node = Row(aParent, table->Name());
        auto infos = table->FieldInfos();
        for (int f = 0; f < infos->Count(); ++f) {
            auto info = infos->Item(f);
            std::string caption = info->Caption().empty() ? info->FieldName() : info->Caption();
            Row(node, caption, aData.GetDisplayText(table->Name(), info->FieldName(), 0));
        }
    }
}

QDialog* MapObjectWindow(IZemisApplication& anApp, const std::string& anId, QWidget* aParent)
{
    auto db = anApp.ActiveDb();
    auto objects = db->MapObjects();
    // Existence is checked first, so GetObject is reached only for a stored identifier.
    if (!objects->IsObjectExists(anId)) throw EZemisHostError("Объект с идентификатором \"" + anId + "\" не найден в базе данных");
    auto object = objects->GetObject(anId);
    auto layer = db->LayerFromID(object->LayerID());
    QTreeWidgetItem root;
    auto* r = &root;
    Row(r, "Идентификатор", object->ID());
    Row(r, "Слой", Named(layer->Name(), layer->ID()));
    Row(r, "Границы", Point(object->X1(), object->Y1()) + "  —  " + Point(object->X2(), object->Y2()));
    auto* shapesNode = Row(r, "Фигуры");
    auto shapes = object->Shapes();
    for (int s = 0; s < shapes->Count(); ++s) {
        auto shape = shapes->Item(s);
        std::string styleId = shape->StyleID();
        // A shape whose style is not stored is shown by its bare style identifier instead of "Name
        // [ID]".
        std::string style = db->StyleExists(styleId) ? Named(db->StyleFromID(styleId)->Name(), styleId) : styleId;
        auto* shapeNode = Row(shapesNode, "Фигура " + std::to_string(s + 1), style);
        auto contour = shape->Contour();
        for (int p = 0; p < contour->Count(); ++p) {
            auto part = contour->Item(p);
            int count = part->VertexCount();
            // Parts are numbered from 1, and the value tells whether the part is closed and how
            // many vertices it has. The vertex rows below may be cut short at cMaxVertices.
            auto* partNode = Row(shapeNode, "Часть " + std::to_string(p + 1),
                                 std::string(part->Closed() ? "замкнутая" : "открытая") + ", вершин: " + std::to_string(count));
            for (int v = 0; v < std::min(count, cMaxVertices); ++v) {
                double x, y, c;
                part->GetVertex(v, x, y, c);
                // A nonzero third vertex value is appended after "дуга". A zero one adds nothing.
                Row(partNode, std::to_string(v + 1), Point(x, y) + (c != 0 ? "  дуга " + FormatGeneral(c, 6) : ""));
            }
            if (count > cMaxVertices) Row(partNode, "…", "ещё " + std::to_string(count - cMaxVertices));
        }
    }
    // The semantics node is added even when no table qualifies, and then stays empty.
    AddSemantics(Row(r, "Семантика"), *layer, *object->SemData());
    return NewWindow(aParent, Q("Объект " + object->ID()), r);
}

QDialog* ExplorerWindow(IZemisApplication& anApp, const std::string& anId, QWidget* aParent)
{
    auto db = anApp.ActiveDb();
    QTreeWidgetItem root;
    auto* r = &root;
    std::string kind;
    // The kinds are tried in a fixed order: style, layer, map, area, semantic table, reference
    // book. An identifier accepted by two of them is shown as the earlier kind.
    if (db->StyleExists(anId)) {
        auto style = db->StyleFromID(anId);
        kind = "Стиль";
        Row(r, "Название", style->Name());
        Row(r, "Слой", Named(style->Layer()->Name(), style->Layer()->ID()));
        Row(r, "Точек не менее", std::to_string(style->MinPoints()));
        Row(r, "Точек не более", style->MaxPoints() == 0 ? "без ограничения" : std::to_string(style->MaxPoints()));
        Row(r, "Начало создания", style->CreationStart() == 0 ? "точка" : "линия");
        Row(r, "Замыкание", style->CreationClosing() == 0 ? "нет" : "линией");
        Row(r, "Отрисовщиков", std::to_string(style->Painters()->Count()));
    } else if (db->LayerExists(anId)) {
        auto layer = db->LayerFromID(anId);
        kind = "Слой";
        Row(r, "Название", layer->Name());
        Row(r, "Карта", Named(layer->Map()->Name(), layer->Map()->ID()));
        AddList(r, "Стили", layer->Styles());
        auto* tables = Row(r, "Семантические таблицы");
        for (int i = 0, n = layer->SemTables()->Count(); i < n; ++i) {
            auto table = layer->SemTables()->Item(i);
            Row(tables, table->Name(), table->SemDbTableName());
        }
    } else if (db->MapExists(anId)) {
        auto map = db->MapFromID(anId);
        kind = "Карта";
        Row(r, "Название", map->Name());
        Row(r, "Область", Named(map->Area()->Name(), map->Area()->ID()));
        // Only a vector map gets its layers listed. Any other map shows just its name and area.
        if (auto vector = std::dynamic_pointer_cast<IZemisVectorMap>(map)) AddList(r, "Слои", vector->Layers());
    } else if (db->AreaExists(anId)) {
        auto area = db->AreaFromID(anId);
        kind = "Область";
        Row(r, "Название", area->Name());
        AddList(r, "Карты", area->Maps());
    } else if (db->SemTableExists(anId)) {
        auto table = db->SemTableFromID(anId);
        kind = "Семантическая таблица";
        Row(r, "Название", table->Name());
        Row(r, "Таблица базы данных", table->SemDbTableName());
        // LinkType 0 is spelled out. Any other value is shown as its number.
        Row(r, "Связь", table->LinkType() == 0 ? "одна запись на объект" : std::to_string(table->LinkType()));
        auto* fields = Row(r, "Поля");
        auto infos = table->FieldInfos();
        for (int i = 0; i < infos->Count(); ++i) Row(fields, infos->Item(i)->FieldName(), infos->Item(i)->Caption());
    } else if (db->RefBookExists(anId)) {
        auto book = db->RefBookFromID(anId);
        kind = "Справочник";
        Row(r, "Название", book->Name());
        Row(r, "Таблица базы данных", book->SemDbTableName());
    } else {
        throw EZemisHostError("Объект метаданных с идентификатором \"" + anId + "\" не найден в базе данных");
    }
    // The kind and identifier rows are inserted at positions 0 and 1 once the kind is known, so
    // they lead the window above the rows the branch added.
    auto* first = new QTreeWidgetItem(QStringList{"Вид", Q(kind)});
    r->insertChild(0, first);
    r->insertChild(1, new QTreeWidgetItem(QStringList{"Идентификатор", Q(anId)}));
    return NewWindow(aParent, Q(kind + " " + anId), r);
}

} // namespace

QDialog* NewHostWindow(IZemisApplication& anApp, const std::string& aName, const std::string& anId, QWidget* aParent)
{
    // Names are matched exactly, case included. Any other name falls through to the throw.
    if (aName == "MapObjectWindow") return MapObjectWindow(anApp, anId, aParent);
    if (aName == "ExplorerWindow") return ExplorerWindow(anApp, anId, aParent);
    throw EZemisHostError("Неизвестное окно \"" + aName + "\"");
}

} // namespace Zemis
