// Contrast of the app's texts and pictures (WCAG 2.1 AA: 4.5:1 for text, 3:1 for glyphs and focus rings),
// measured over the colour pairs that the style sheet lists, in both layouts. Two more checks keep that
// list the whole truth: no QML file but the style sheet writes a colour of its own, and the button
// pictures use only the style sheet's colours.

#include "app/shell/Environment.h"

#include "tests/app/ContrastRatio.h"

#include <QColor>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>

// Pulls the statically linked QML module into this program; without it the import of TackPiano in
// loadStyle would not be found.
Q_IMPORT_QML_PLUGIN(TackPianoPlugin)

namespace {

using tacktest::contrast;

// `top` laid at `alpha` over `under`, as the renderer blends it (in sRGB values).
QColor over(const QColor& top, double alpha, const QColor& under) {
    // Each channel is top * alpha + under * (1 - alpha): white at 0.5 over black gives 0.5, which
    // reads back as 128. The result is opaque, as the contrast formula takes no account of alpha.
    return QColor::fromRgbF(static_cast<float>(top.redF() * alpha + under.redF() * (1 - alpha)),
                            static_cast<float>(top.greenF() * alpha + under.greenF() * (1 - alpha)),
                            static_cast<float>(top.blueF() * alpha + under.blueF() * (1 - alpha)));
}

// The style sheet, as the screens see it.
std::unique_ptr<QObject> loadStyle(QQmlEngine& engine) {
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    // Style is a singleton and cannot be created directly, so a small object holds it in a
    // property. The engine owns the singleton and must outlive each use of it.
    component.setData("import QtQuick\nimport TackPiano\nQtObject { property QtObject style: Style }",
                      QUrl(QStringLiteral("qrc:/contrast.qml")));
    std::unique_ptr<QObject> holder(component.create());
    if (!holder) {
        // ASSERT macros work only in functions returning void, so the failure is recorded here and
        // the caller stops on the null pointer.
        ADD_FAILURE() << component.errorString().toStdString();
        return nullptr;
    }
    return holder;
}

QObject* styleOf(QObject* holder) {
    return holder->property("style").value<QObject*>();
}

// Gathers the colours that are properties of the style sheet itself; starting at propertyOffset
// leaves out inherited ones. Colours that appear only inside a list such as contrastPairs are not
// included. rgb() drops the alpha, so a translucent colour counts by its red, green and blue.
std::set<QRgb> styleColours(QObject* style) {
    std::set<QRgb> colours;
    const QMetaObject* meta = style->metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const QVariant value = meta->property(i).read(style);
        if (value.metaType() == QMetaType::fromType<QColor>())
            colours.insert(value.value<QColor>().rgb());
    }
    return colours;
}

// Walks the resources built into the program, so the checks read the same files the app loads.
QStringList appFiles(const QString& suffix) {
    QStringList files;
    QDirIterator it(QStringLiteral(":/qt/qml/TackPiano"), QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(suffix))
            files << path;
    }
    return files;
}

QString readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The parameter is the layout: true for tablet, false for phone.
class ContrastTest : public ::testing::TestWithParam<bool> {};

TEST_P(ContrastTest, EveryListedPairReadsWell) {
    // Set before the style sheet is loaded, so that values which depend on the layout are worked
    // out for the right one.
    app::Environment::fixTablet(GetParam());
    QQmlEngine engine;
    auto holder = loadStyle(engine);
    ASSERT_TRUE(holder);
    const QVariantList pairs = styleOf(holder.get())->property("contrastPairs").toList();
    // A missing or renamed property reads as an empty list, and the loop would then pass without
    // checking anything.
    ASSERT_GE(pairs.size(), 20) << "the style sheet lists the pairs the screens draw";
    std::set<QString> kinds;
    for (const QVariant& entry : pairs) {
        const QVariantMap pair = entry.toMap();
        const QString what = pair.value(QStringLiteral("what")).toString();
        const QString kind = pair.value(QStringLiteral("kind")).toString();
        const QColor fg = pair.value(QStringLiteral("fg")).value<QColor>();
        QColor bg = pair.value(QStringLiteral("bg")).value<QColor>();
        // A misspelt key gives an invalid colour, which would otherwise be measured as if it were
        // black.
        ASSERT_TRUE(fg.isValid() && bg.isValid()) << what.toStdString();
        // Without this an unknown kind would slip through with the lower limit of 3.0 below.
        ASSERT_TRUE(kind == "text" || kind == "picture") << what.toStdString();
        kinds.insert(kind);
        // With an alpha, bg is itself a translucent layer over `under`; the text is seen against
        // the blend, so that is what gets measured.
        if (pair.contains(QStringLiteral("alpha")))
            bg = over(bg, pair.value(QStringLiteral("alpha")).toDouble(),
                      pair.value(QStringLiteral("under")).value<QColor>());
        const double ratio = contrast(fg, bg);
        const double needed = kind == "text" ? 4.5 : 3.0;
        std::printf("%-8s %-7s %-55s %s on %s  %5.2f:1\n", GetParam() ? "tablet" : "phone", qPrintable(kind),
                    qPrintable(what), qPrintable(fg.name()), qPrintable(bg.name()), ratio);
        // EXPECT rather than ASSERT, so one run reports every pair that falls short.
        EXPECT_GE(ratio, needed) << what.toStdString() << ": " << fg.name().toStdString() << " on "
                                 << bg.name().toStdString();
    }
    EXPECT_EQ(kinds.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ContrastTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "tablet" : "phone"; });

// The measurement itself, on pairs whose ratios are known.
TEST(ContrastMeasure, KnownRatios) {
    // Luminance 1 against 0 gives (1 + 0.05) / (0 + 0.05) = 21, the largest ratio there is.
    EXPECT_NEAR(contrast(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrast(QColor("#777777"), Qt::white), 4.48, 0.01); // the classic just-failing grey
    // One step lighter or darker moves the ratio across the 4.5 limit: #777777 has luminance 0.184
    // and gives 1.05 / 0.234 = 4.48, #767676 has 0.181 and gives 4.54.
    EXPECT_NEAR(contrast(QColor("#767676"), Qt::white), 4.54, 0.01);
    EXPECT_EQ(over(Qt::white, 0.5, Qt::black).red(), 128);
}

TEST(ContrastSources, NoScreenWritesAColourOfItsOwn) {
    // A hex colour or a named one in quotes; "transparent" is no colour.
    const QRegularExpression literal(
        QStringLiteral(R"re("(#[0-9a-fA-F]{3,8}|white|black|red|green|blue|gray|grey|yellow|orange)")re"));
    // The pattern wants the quotes right around the colour, so "blue" is found but a longer string
    // containing the word is not.
    const QStringList files = appFiles(QStringLiteral(".qml"));
    // Guards against a changed resource path, with which the loop would find no files and pass.
    ASSERT_GT(files.size(), 10);
    for (const QString& path : files) {
        if (path.endsWith(QStringLiteral("/Style.qml")))
            continue;
        const QStringList lines = readAll(path).split(QLatin1Char('\n'));
        // Goes line by line so that the message can name the line; it shows the first colour found
        // there.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const auto match = literal.match(lines[i]);
            EXPECT_FALSE(match.hasMatch())
                << path.toStdString() << ":" << i + 1 << " writes " << match.captured(1).toStdString()
                << "; colours live in Style.qml, where the contrast check sees them";
        }
    }
}

TEST(ContrastSources, ButtonPicturesUseTheStyleSheetColours) {
    QQmlEngine engine;
    auto holder = loadStyle(engine);
    ASSERT_TRUE(holder);
    const std::set<QRgb> palette = styleColours(styleOf(holder.get()));
    // Group 1 is the attribute and group 2 the colour. Only six-digit hex values are looked at, so
    // fill="none" is passed over.
    const QRegularExpression colour(QStringLiteral(R"re((fill|stroke)="(#[0-9a-fA-F]{6})")re"));
    int checked = 0;
    for (const QString& path : appFiles(QStringLiteral(".svg"))) {
        // The button pictures; the title image and the tiles' pictures are artwork, not controls.
        if (!path.contains(QStringLiteral("/icons/")) || path.contains(QStringLiteral("/notes/")) ||
            path.contains(QStringLiteral("topBackground")))
            continue;
        ++checked;
        auto it = colour.globalMatch(readAll(path));
        while (it.hasNext()) {
            const QString name = it.next().captured(2);
            // Both sides are compared as numbers from rgb(), so upper or lower case in the hex
            // digits makes no difference.
            EXPECT_TRUE(palette.count(QColor(name).rgb()) != 0)
                << path.toStdString() << " draws " << name.toStdString()
                << ", which the style sheet does not list";
        }
    }
    // Counts the pictures left after the filter above, so a moved folder fails the test instead of
    // leaving it with nothing to check.
    EXPECT_GE(checked, 25);
}

} // namespace
