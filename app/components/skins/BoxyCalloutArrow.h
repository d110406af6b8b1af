#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QSize>
#include <QtQml/qqmlregistration.h>

namespace app {

/// The flat arrow of the library callout: a triangle pointing at the control the callout belongs to, in
/// the box's colour, with the box's 1-pixel border on its two slanted sides and none on its base, so that
/// laid over the box's edge it joins the box with no gap. No gradient, no shadow.
class BoxyCalloutArrow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool pointsUp READ pointsUp WRITE setPointsUp NOTIFY appearanceChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor borderColor READ borderColor WRITE setBorderColor NOTIFY appearanceChanged)
    Q_PROPERTY(double borderWidth READ borderWidth WRITE setBorderWidth NOTIFY appearanceChanged)
    Q_PROPERTY(int densityClass READ densityClass WRITE setDensityClass NOTIFY densityClassChanged)
    Q_PROPERTY(int arrowWidth READ arrowWidth NOTIFY densityClassChanged)
    Q_PROPERTY(int arrowHeight READ arrowHeight NOTIFY densityClassChanged)

public:
    explicit BoxyCalloutArrow(QQuickItem* parent = nullptr);

    /// The arrow's size in layout units for a density class: 60 by 30 at 320, 45 by 15 at 240, else 30 by 10.
    static QSize sizeFor(int densityClass);

    bool pointsUp() const { return _pointsUp; }
    void setPointsUp(bool up);
    QColor color() const { return _color; }
    void setColor(const QColor& color);
    QColor borderColor() const { return _borderColor; }
    void setBorderColor(const QColor& color);
    double borderWidth() const { return _borderWidth; }
    void setBorderWidth(double width);
    /// The application's density class (240 unless set).
    int densityClass() const { return _densityClass; }
    void setDensityClass(int densityClass);
    int arrowWidth() const { return sizeFor(_densityClass).width(); }
    int arrowHeight() const { return sizeFor(_densityClass).height(); }

    void paint(QPainter* painter) override;

signals:
    void appearanceChanged();
    void densityClassChanged();

private:
    bool _pointsUp = true;
    QColor _color = Qt::white;
    QColor _borderColor = Qt::black;
    double _borderWidth = 1;
    int _densityClass = 240;
};

} // namespace app
