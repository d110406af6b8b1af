// The pictures as a person reads them: what a playing control shows.
#include "app/assets/images/icons/Icons.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(TackPianoPlugin)

using namespace app;

namespace {

/// The light glyph of a round button, drawn at 96 by 96: the pixels brighter than the badge.
QImage draw(const QUrl& url) {
    QSvgRenderer svg(QStringLiteral(":") + url.path());
    EXPECT_TRUE(svg.isValid()) << url.toString().toStdString();
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    svg.render(&painter);
    return image;
}
bool light(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y)) > 200 && qAlpha(image.pixel(x, y)) > 200;
}

/// The share of the glyph's pixels whose mirror image across the upright middle is glyph too: 1 for a
/// square stop sign, well under 1 for a play triangle pointing right.
double mirrorShare(const QImage& image) {
    int glyph = 0, mirrored = 0;
    for (int y = 12; y < 84; ++y)
        for (int x = 12; x < 84; ++x)
            if (light(image, x, y)) {
                ++glyph;
                mirrored += light(image, 95 - x, y);
            }
    EXPECT_GT(glyph, 300) << "a glyph is drawn";
    return glyph ? double(mirrored) / glyph : 0;
}

TEST(IconsTest, APlayingPreviewShowsTheStopSignAsAPlayingLibraryRowDoes) {
    EXPECT_LT(mirrorShare(draw(Icons::playOffIcon())), 0.8) << "idle: the play triangle";
    EXPECT_GT(mirrorShare(draw(Icons::itemPlayOnIcon())), 0.95) << "a playing library row: the stop sign";
    EXPECT_GT(mirrorShare(draw(Icons::playOnIcon())), 0.95)
        << "the save dialog's play toggle while it plays: the stop sign";
}

} // namespace
