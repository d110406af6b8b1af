/*
 * Paints a triangle that fills the item's own rectangle, with the tip on the top or bottom edge
 * and the base on the opposite one. A change of colour, border or direction schedules a repaint
 * through appearanceChanged. The density class only changes the size offered as arrowWidth and
 * arrowHeight; nothing here resizes the item to it.
 */
#include "app/components/skins/BoxyCalloutArrow.h"

#include <QPainter>
#include <QPainterPath>

namespace app {

BoxyCalloutArrow::BoxyCalloutArrow(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &BoxyCalloutArrow::appearanceChanged, this, [this] { update(); });
}

QSize BoxyCalloutArrow::sizeFor(int densityClass) {
    switch (densityClass) {
    case 320:
        return {60, 30};
    case 240:
        return {45, 15};
    default:
        return {30, 10};
    }
}

void BoxyCalloutArrow::setPointsUp(bool up) {
    if (up == _pointsUp)
        return;
    _pointsUp = up;
    emit appearanceChanged();
}

void BoxyCalloutArrow::setColor(const QColor& color) {
    if (color == _color)
        return;
    _color = color;
    emit appearanceChanged();
}

void BoxyCalloutArrow::setBorderColor(const QColor& color) {
    if (color == _borderColor)
        return;
    _borderColor = color;
    emit appearanceChanged();
}

void BoxyCalloutArrow::setBorderWidth(double width) {
    if (width == _borderWidth)
        return;
    _borderWidth = width;
    emit appearanceChanged();
}

void BoxyCalloutArrow::setDensityClass(int densityClass) {
    if (densityClass == _densityClass)
        return;
    _densityClass = densityClass;
    emit densityClassChanged();
}

void BoxyCalloutArrow::paint(QPainter* painter) {
    const double w = width(), h = height();
    if (w <= 0 || h <= 0)
        return;
    // The base lies on the box's edge; the two slanted sides carry the border.
    const double baseY = _pointsUp ? h : 0;
    const double tipY = _pointsUp ? 0 : h;
    // Pointing up at 45 wide and 15 high, the corners are (0, 15), (22.5, 0) and (45, 15).
    const QPointF left(0, baseY), tip(w / 2, tipY), right(w, baseY);
    QPainterPath triangle;
    triangle.moveTo(left);
    triangle.lineTo(tip);
    triangle.lineTo(right);
    triangle.closeSubpath();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(triangle, _color);
    if (_borderWidth > 0) {
        QPen pen(_borderColor, _borderWidth);
        // A miter join keeps the border sharp where the two sides meet at the tip.
        pen.setJoinStyle(Qt::MiterJoin);
        painter->setPen(pen);
        // An open path, unlike the closed one that was filled, so the pen draws no line along the
        // base.
        QPainterPath sides;
        sides.moveTo(left);
        sides.lineTo(tip);
        sides.lineTo(right);
        painter->drawPath(sides);
    }
}

} // namespace app
