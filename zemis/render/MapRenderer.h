#pragma once
// Draws the map objects of a host's active project view into an image, as the map window shows
// them: maps, layers and styles whose views are hidden are left out; each shape is painted with a
// working copy of its style's painters after the modifiers registered on the style's view have
// had it, so the stored style never changes.
#include "zemis/app/ZemisHost.h"
#include "zemis/db/ObjectGeometry.h"

#include <QColor>
#include <QImage>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Zemis {

struct TRenderStats {
    int64_t Objects = 0;        // objects read from the database
    int64_t Shapes = 0;         // shapes of visible styles handed to modifiers and painted
    int64_t ModifierErrors = 0; // failed modifier calls (drawing went on)
    bool Cancelled = false;     // stopped by the cancel flag: the image is incomplete
};

class TMapRenderer {
public:
    explicit TMapRenderer(std::shared_ptr<TZemisHost> aHost);
    ~TMapRenderer();

    // Fills the image with the background and draws the objects meeting the world rectangle
    // (corners in any order), fitted into the image with its proportions kept and centred, y up.
    // The image's margins beyond the rectangle show what lies there. Throws EZemisHostError when
    // no project is open, the rectangle is not finite or has no width or height, or the image is
    // empty. Maps are drawn in the project's order, layers in their map's order, objects of a
    // layer in the order they were stored: later ones over earlier ones.
    TRenderStats Render(QImage& anImage, const TBounds& aRect, const QColor& aBackground = Qt::white);
    // A flag another thread may set to stop a Render under way (checked before each object).
    void SetCancelFlag(const std::atomic<bool>* aFlag);

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

// Layers of the project view whose map and layer views are visible, in drawing order: maps in the
// project's order, layers in their map's order.
std::vector<Plankat::ZPtr<Plankat::IZemisLayer>> VisibleLayers(Plankat::IZemisProjectView& aView, Plankat::IZemisDb& aDb);

// Bounds of every stored object of the database (Empty when it has none).
TBounds StoredExtent(TZemisDatabase& aDb);
// StoredExtent widened by 2 % of its larger side on each side (1 unit when it is a point), so a
// single point or a straight row of objects still gets an area to show.
TBounds StoredExtentWithMargin(TZemisDatabase& aDb);

} // namespace Zemis
