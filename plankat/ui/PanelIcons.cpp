/*
 * Draws the panel's icons in code. Draw gives each icon a transparent 32×32 pixmap at device pixel
 * ratio 2, so the painter works in 16×16 logical units with antialiasing, and wraps the result in
 * a QIcon. Gear, Status, Transfer and Eye are shared shapes. PanelImages pushes the icons in a
 * fixed order, and that order is the index callers use; FilterImage draws the funnel.
 */
#include "plankat/ui/PanelIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

#include <functional>

namespace Plankat {

namespace {
constexpr int cSize = 16;

QIcon Draw(const std::function<void(QPainter&)>& aDraw)
{
    // At ratio 2, 32 device pixels make 16 logical units, which keeps the icon sharp on
    // high-density screens.
    QPixmap pixmap(cSize * 2, cSize * 2);
    pixmap.setDevicePixelRatio(2);
    // The pixmap starts with undefined content, so it is cleared to transparent before drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    aDraw(p);
    return QIcon(pixmap);
}

QIcon Gear()
{
    return Draw([](QPainter& p) {
        p.setPen(QPen(QColor(70, 70, 70), 1.2));
        p.setBrush(QColor(150, 150, 150));
        QPainterPath path;
        // Eight teeth, each a circle of radius 1.8 placed every 45° on a circle of radius 6 around
        // (8, 8). For example, i = 2 gives a = π/2 and a centre of (8, 14).
        for (int i = 0; i < 8; ++i) {
            double a = i * M_PI / 4;
            QPointF c(8 + 6 * std::cos(a), 8 + 6 * std::sin(a));
            path.addEllipse(c, 1.8, 1.8);
        }
        path.addEllipse(QPointF(8, 8), 5, 5);
        // simplified merges the teeth and the body into one outline, so the overlaps are not
        // stroked inside the gear.
        p.drawPath(path.simplified());
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(8, 8), 2, 2);
    });
}

// A status: a coloured disc with a white mark.
QIcon Status(QColor aColor, const std::function<void(QPainter&)>& aMark)
{
    return Draw([aColor, aMark](QPainter& p) {
        p.setPen(QPen(aColor.darker(140), 1));
        p.setBrush(aColor);
        // The disc spans 1.5 to 14.5 in both directions, leaving a margin inside the 16-unit
        // square for the pen.
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        // The white round-capped pen is set before aMark runs, so each mark only has to draw its
        // lines.
        p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        aMark(p);
    });
}

// A sheet with an arrow leaving (export) or entering (import) it.
QIcon Transfer(bool anOut)
{
    return Draw([anOut](QPainter& p) {
        p.setPen(QPen(QColor(80, 80, 80), 1));
        p.setBrush(QColor(250, 250, 240));
        p.drawRect(QRectF(1.5, 1.5, 9, 13));
        QColor arrow = anOut ? QColor(30, 120, 200) : QColor(40, 150, 60);
        p.setPen(QPen(arrow, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // For export the shaft runs from 6 to 15 and the head lines go back to x = 12, so the
        // arrow points out past the sheet's right edge at 10.5. For import the shaft runs from 15
        // to 6 and the head lines go to x = 9, pointing into the sheet.
        double from = anOut ? 6 : 15, to = anOut ? 15 : 6, head = anOut ? -3 : 3;
        p.drawLine(QPointF(from, 8), QPointF(to, 8));
        p.drawLine(QPointF(to, 8), QPointF(to + head, 5));
        p.drawLine(QPointF(to, 8), QPointF(to + head, 11));
    });
}

QIcon Eye(bool anOpen)
{
    return Draw([anOpen](QPainter& p) {
        QPainterPath eye;
        eye.moveTo(1, 8);
        // Two quadratic curves between (1, 8) and (15, 8), one through the control point (8, 1)
        // and one through (8, 15), form the lens shape.
        eye.quadTo(8, 1, 15, 8);
        eye.quadTo(8, 15, 1, 8);
        p.setPen(QPen(anOpen ? QColor(40, 40, 40) : QColor(160, 160, 160), 1.2));
        p.setBrush(anOpen ? QColor(255, 255, 255) : QColor(235, 235, 235));
        p.drawPath(eye);
        if (anOpen) {
            p.setBrush(QColor(30, 100, 190));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(8, 8), 2.6, 2.6);
        } else {
            p.setPen(QPen(QColor(200, 40, 40), 1.6, Qt::SolidLine, Qt::RoundCap));
            // The hidden eye is grey with a red diagonal stroke from the lower left to the upper
            // right.
            p.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
        }
    });
}
} // namespace

// The push order fixes each icon's index, so inserting an icon anywhere but the end shifts every
// index after it.
std::vector<QIcon> PanelImages()
{
    std::vector<QIcon> r;
    r.push_back(Gear());
    // Green disc with a tick.
    r.push_back(Status(QColor(40, 150, 60), [](QPainter& p) {
        p.drawLine(QPointF(5, 8.5), QPointF(7.2, 10.8));
        p.drawLine(QPointF(7.2, 10.8), QPointF(11, 5.5));
    }));
    // Blue disc with a plus.
    r.push_back(Status(QColor(30, 110, 210), [](QPainter& p) {
        p.drawLine(QPointF(8, 4.5), QPointF(8, 11.5));
        p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
    }));
    // Angles are given in sixteenths of a degree: the arc starts at 30° and spans 270°, and the
    // short line near its start forms the tip.
    r.push_back(Status(QColor(230, 140, 20), [](QPainter& p) {
        p.drawArc(QRectF(4.5, 4.5, 7, 7), 30 * 16, 270 * 16);
        p.drawLine(QPointF(11.2, 6.0), QPointF(11.5, 3.5));
    }));
    // Red disc with a cross.
    r.push_back(Status(QColor(210, 40, 40), [](QPainter& p) {
        p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
    }));
    r.push_back(Transfer(true));
    r.push_back(Draw([](QPainter& p) { // data check: a list with a tick
        p.setPen(QPen(QColor(80, 80, 80), 1));
        p.setBrush(QColor(250, 250, 240));
        p.drawRect(QRectF(1.5, 1.5, 11, 13));
        p.drawLine(QPointF(4, 5), QPointF(10, 5));
        p.drawLine(QPointF(4, 8), QPointF(10, 8));
        p.setPen(QPen(QColor(40, 150, 60), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(7, 11.5), QPointF(9.5, 14));
        p.drawLine(QPointF(9.5, 14), QPointF(15, 8));
    }));
    r.push_back(Draw([](QPainter& p) { // identifier filling: "ID" on a card
        p.setPen(QPen(QColor(80, 80, 80), 1));
        p.setBrush(QColor(255, 240, 180));
        p.drawRoundedRect(QRectF(0.5, 3.5, 15, 9), 2, 2);
        // The font is requested by family name, and Qt substitutes another font if it is absent; a
        // 7-pixel size fits the 9-unit-high card.
        QFont f("DejaVu Sans");
        f.setPixelSize(7);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(120, 70, 0));
        p.drawText(QRectF(0.5, 3.5, 15, 9), Qt::AlignCenter, "ID");
    }));
    r.push_back(Draw([](QPainter& p) { // search: a magnifier
        p.setPen(QPen(QColor(60, 60, 60), 1.6));
        p.setBrush(QColor(210, 230, 250));
        p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
        p.setPen(QPen(QColor(60, 60, 60), 2.4, Qt::SolidLine, Qt::RoundCap));
        // The thick handle continues the 45° line from the lens toward the lower-right corner.
        p.drawLine(QPointF(10, 10), QPointF(14.5, 14.5));
    }));
    r.push_back(Transfer(false));
    r.push_back(Eye(true));
    r.push_back(Eye(false));
    return r;
}

QIcon FilterImage()
{
    return Draw([](QPainter& p) {
        QPainterPath funnel;
        // A funnel: a 12-unit top edge at y = 3 narrows to a stem 3 units wide, whose bottom
        // slants from 13.5 to 12.
        funnel.moveTo(2, 3);
        funnel.lineTo(14, 3);
        funnel.lineTo(9.5, 8.5);
        funnel.lineTo(9.5, 13.5);
        funnel.lineTo(6.5, 12);
        funnel.lineTo(6.5, 8.5);
        funnel.closeSubpath();
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(QColor(200, 200, 200));
        p.drawPath(funnel);
    });
}

} // namespace Plankat
