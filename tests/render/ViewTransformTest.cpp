#include "zemis/render/ViewTransform.h"

#include <gtest/gtest.h>

namespace Zemis {
namespace {

struct TFitCase {
    double X1, Y1, X2, Y2, Width, Height;
};

// A rectangle fitted into an image lies centred in it, touches two opposite sides, keeps north up,
// and every pixel goes back to the world point it came from.
TEST(ViewTransform, FittedRectangleIsCentredAndPixelsGoBackToTheWorld)
{
    const TFitCase cases[] = {
        {0, 0, 100, 50, 400, 400},            // wider than the image
        {6500000, 5600000, 6500100, 5600400, 1024, 768}, // taller, projected coordinates
        {-180, -90, 180, 90, 640, 320},       // same aspect
        {10, 20, 10, 60, 200, 100},           // no width: fitted by its height
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.X1);
        auto t = TViewTransform::Fitted(c.X1, c.Y1, c.X2, c.Y2, c.Width, c.Height);
        QPointF topLeft = t.ToImage(c.X1, c.Y2), bottomRight = t.ToImage(c.X2, c.Y1);
        EXPECT_LT(topLeft.x(), bottomRight.x() + 1e-9);
        EXPECT_LT(topLeft.y(), bottomRight.y()); // y grows upwards in the world, downwards in the image
        EXPECT_NEAR(topLeft.x(), c.Width - bottomRight.x(), 1e-6);
        EXPECT_NEAR(topLeft.y(), c.Height - bottomRight.y(), 1e-6);
        EXPECT_TRUE(std::abs(topLeft.x()) < 1e-6 || std::abs(topLeft.y()) < 1e-6);
        EXPECT_NEAR(t.RightEdge(c.Width) - t.OriginX, c.Width / t.Scale, 1e-6);
        EXPECT_NEAR(t.OriginY - t.BottomEdge(c.Height), c.Height / t.Scale, 1e-6);
        for (QPointF pixel : {QPointF(0, 0), QPointF(c.Width, c.Height), QPointF(13.5, 7.25)}) {
            QPointF back = t.ToImage(t.ToWorld(pixel));
            EXPECT_NEAR(back.x(), pixel.x(), 1e-6);
            EXPECT_NEAR(back.y(), pixel.y(), 1e-6);
        }
    }
}

} // namespace
} // namespace Zemis
