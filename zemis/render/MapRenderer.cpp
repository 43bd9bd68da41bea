/*
 * Draws the active project view into an image. Render checks and normalises the rectangle, fits it
 * to the image, and walks the visible layers. For each layer it gathers the visible styles with
 * their painters and registered modifiers, queries the objects meeting the image's world
 * rectangle, and paints each shape of a visible style through TShapePainter. TState keeps the
 * host, an outline and vertex buffer reused between shapes and calls, and an optional cancel flag
 * polled once per object. The file also computes the stored objects' extent, with or without a
 * margin.
 */
#include "zemis/render/MapRenderer.h"

#include "plankat/support/Text.h"
#include "zemis/db/MapObjects.h"
#include "zemis/db/ZemisDatabase.h"
#include "zemis/render/ShapeDrawing.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace Zemis {

using namespace Plankat;

namespace {

// A visible style of the layer being drawn.
struct TStyleEntry {
    ZPtr<IZemisPainters> Painters; // as stored
    std::vector<TRegisteredModifier> Modifiers;
    // Taken from the stored painters, so a style that never had painters can be told apart from a
    // shape whose modifiers removed them all.
    bool Bare = false; // no painters stored: drawn with the host's own outline
};

// The layer's label field: the first field of its first semantic table of the object's own row.
bool LabelField(TZemisDatabase& aDb, const std::string& aLayerId, std::string& aTable, std::string& aField)
{
    // The first table with LinkType 0 and at least one field wins. Without one, the function
    // returns false and labels stay empty.
    for (auto& table : aDb.LayerSchema(aLayerId).SemTables)
        if (table.LinkType == 0 && !table.Infos.empty()) {
            aTable = table.Name;
            aField = table.Infos[0].FieldName;
            return true;
        }
    return false;
}

} // namespace

struct TMapRenderer::TState {
    std::shared_ptr<TZemisHost> Host;
    TShapeOutline Outline;
    std::vector<TVertex> Vertices;
    // Not owned by the renderer; null means drawing cannot be cancelled.
    const std::atomic<bool>* Cancel = nullptr;
};

TMapRenderer::TMapRenderer(std::shared_ptr<TZemisHost> aHost) : FState(std::make_unique<TState>())
{
    FState->Host = std::move(aHost);
}

TMapRenderer::~TMapRenderer() = default;

// The flag must outlive every Render call that may poll it.
void TMapRenderer::SetCancelFlag(const std::atomic<bool>* aFlag) { FState->Cancel = aFlag; }

TRenderStats TMapRenderer::Render(QImage& anImage, const TBounds& aRect, const QColor& aBackground)
{
    if (anImage.isNull()) throw EZemisHostError("Изображение для отрисовки карты пусто");
    if (!std::isfinite(aRect.X1) || !std::isfinite(aRect.Y1) || !std::isfinite(aRect.X2) || !std::isfinite(aRect.Y2))
        throw EZemisHostError("Границы области отрисовки не являются конечными числами");
    // The corners are sorted, so a rectangle given with swapped corners draws the same. Equal X1
    // and X2, such as 5 and 5, fail the width test below.
    double x1 = std::min(aRect.X1, aRect.X2), x2 = std::max(aRect.X1, aRect.X2);
    double y1 = std::min(aRect.Y1, aRect.Y2), y2 = std::max(aRect.Y1, aRect.Y2);
    if (aRect.Empty || !(x2 > x1) || !(y2 > y1)) throw EZemisHostError("Область отрисовки не имеет ширины или высоты");
    auto& host = *FState->Host;
    auto app = host.Application();
    auto view = app->ActiveProjectView();
    if (!view) throw EZemisHostError("Нет открытого проекта");
    auto db = app->ActiveDb();
    TZemisDatabase& store = *host.Database();

    // The rectangle fitted into the image and centred; the query covers the whole image.
    const double w = anImage.width(), h = anImage.height();
    const TViewTransform t = TViewTransform::Fitted(x1, y1, x2, y2, w, h);
    // The query uses the fitted transform's edges rather than aRect. That way the strips the
    // fitting leaves beside the rectangle, for example left and right of a square in a 200 by 100
    // image, are drawn too.
    const double qx1 = t.OriginX, qx2 = t.RightEdge(w), qy1 = t.BottomEdge(h), qy2 = t.OriginY;

    anImage.fill(aBackground);
    QPainter qp(&anImage);
    qp.setRenderHint(QPainter::Antialiasing, true);
    qp.setRenderHint(QPainter::TextAntialiasing, true);
    qp.setRenderHint(QPainter::SmoothPixmapTransform, true);
    TShapePainter painter(qp);
    TRenderStats stats;
    auto objects = db->MapObjects();
    auto& outline = FState->Outline;
    auto& vertices = FState->Vertices;

    // Layers are drawn in project content order, then in each map's layer order, so later layers
    // paint over earlier ones.
    for (auto& layer : VisibleLayers(*view, *db)) {
        std::string layerId = layer->ID();
        std::unordered_map<std::string, TStyleEntry> styles;
        auto list = layer->Styles();
        for (int s = 0; s < list->Count(); ++s) {
            auto style = list->Item(s);
            auto styleView = view->FindStyleView(style->ID());
            if (styleView && styleView->Visible()) {
                auto painters = style->Painters();
                bool bare = painters->Count() == 0;
                styles.emplace(style->ID(), TStyleEntry{std::move(painters), host.StyleModifiers(style->ID()), bare});
            }
        }
        // A layer with no visible style is skipped before its objects are queried.
        if (styles.empty()) continue;
        std::string labelTable, labelField;
        bool hasLabel = LabelField(store, layerId, labelTable, labelField);

        for (auto q = QueryByRect(*objects, qx1, qy1, qx2, qy2, {layerId}); !q->Eof(); q->MoveNext()) {
            // Polled once per object. On cancellation the partial stats are returned with
            // Cancelled set, and the image keeps whatever was drawn so far.
            if (FState->Cancel && FState->Cancel->load(std::memory_order_relaxed)) {
                stats.Cancelled = true;
                return stats;
            }
            auto object = objects->GetObject(q->ObjectID());
            ++stats.Objects;
            auto shapes = object->Shapes();
            int shapeCount = shapes->Count();
            for (int i = 0; i < shapeCount; ++i) {
                auto shape = shapes->Item(i);
                std::string styleId = shape->StyleID();
                auto entry = styles.find(styleId);
                if (entry == styles.end()) continue;
                ++stats.Shapes;
                // Painters are cloned for each shape, so modifiers change only this copy and the
                // stored painters stay intact for the next shape.
                auto working = entry->second.Painters->Clone();
                if (!entry->second.Modifiers.empty())
                    stats.ModifierErrors += host.ApplyModifiers(entry->second.Modifiers,
                                                                TZemisHost::NewShapeView(object, styleId, i, working));
                // A modifier that takes every painter away hides the shape.
                bool bare = working->Count() == 0;
                // An empty clone of a style that had painters means modifiers hid the shape. A
                // style that never had painters is drawn with the host's plain outline instead.
                if (bare && !entry->second.Bare) continue;
                outline.SetContour(*shape->Contour(), t, vertices);
                // A shape whose outline comes out empty is skipped, although it is already counted
                // in stats.Shapes.
                if (outline.Empty()) continue;
                if (bare) {
                    painter.PaintBare(outline);
                    continue;
                }
                auto semData = object->SemData();
                // The label is given as a callback, so semantic text is read only if the painter
                // asks for it.
                painter.Paint(outline, *working, t, [&]() {
                    return hasLabel ? semData->GetDisplayText(labelTable, labelField, 0) : std::string();
                });
            }
        }
    }
    return stats;
}

// A layer counts as visible only when its map is in the project contents, has a visible map view
// and is a vector map, and the layer itself has a visible layer view. A missing view counts as
// hidden.
std::vector<ZPtr<IZemisLayer>> VisibleLayers(IZemisProjectView& aView, IZemisDb& aDb)
{
    std::vector<ZPtr<IZemisLayer>> r;
    auto contents = aView.Project()->Contents();
    for (int m = 0; m < contents->Count(); ++m) {
        std::string mapId = contents->Item(m);
        auto mapView = aView.FindMapView(mapId);
        auto map = std::dynamic_pointer_cast<IZemisVectorMap>(aDb.MapFromID(mapId));
        if (!mapView || !mapView->Visible() || !map) continue;
        auto layers = map->Layers();
        for (int l = 0; l < layers->Count(); ++l) {
            auto layer = layers->Item(l);
            auto layerView = aView.FindLayerView(layer->ID());
            if (layerView && layerView->Visible()) r.push_back(std::move(layer));
        }
    }
    return r;
}

// The margin is 2% of the longer side. An extent of 0..1000 by 0..500 gets 20 and becomes
// -20..1020 by -20..520. A single point has no size, so it gets a margin of 1.
TBounds StoredExtentWithMargin(TZemisDatabase& aDb)
{
    TBounds b = StoredExtent(aDb);
    if (b.Empty) return b;
    double margin = std::max(b.X2 - b.X1, b.Y2 - b.Y1) * 0.02;
    if (margin == 0) margin = 1;
    b.Add(b.X1 - margin, b.Y1 - margin);
    b.Add(b.X2 + margin, b.Y2 + margin);
    return b;
}

TBounds StoredExtent(TZemisDatabase& aDb)
{
    // With no objects, the aggregates return NULL and the bounds stay empty. Reset lets the cached
    // statement run again on the next call.
    auto& s = aDb.Conn().Cached("SELECT MIN(x1), MIN(y1), MAX(x2), MAX(y2) FROM objects");
    TBounds r;
    if (s.Step() && !s.IsNull(0)) {
        r.Add(s.Float(0), s.Float(1));
        r.Add(s.Float(2), s.Float(3));
    }
    s.Reset();
    return r;
}

} // namespace Zemis
