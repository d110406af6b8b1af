/*
 * Sorts the tablet's credits under five titles by their ids, giving list positions instead of
 * copies so that an entry's position can go straight to openCredit.
 */
#include "app/views/infoView/infoParts/InfoTabletCredits.h"

#include <QVariantMap>

namespace app {

QVariantList InfoTabletCredits::groups() const {
    const std::vector<InfoCredit> credits = InfoContent::tabletCredits();
    auto group = [&credits](const QString& title, std::initializer_list<const char*> ids) {
        QVariantList positions;
        for (const char* id : ids) {
            // The position comes from the list itself, so reordering the credits needs no change
            // here. An id that is not in the list adds nothing to its group.
            for (std::size_t i = 0; i < credits.size(); ++i) {
                if (credits[i].id == QLatin1String(id))
                    positions.append(static_cast<int>(i));
            }
        }
        return QVariantMap{{QStringLiteral("title"), title}, {QStringLiteral("entries"), positions}};
    };
    return {group(QStringLiteral("TackPiano"), {"site", "maker"}),
            group(QStringLiteral("The sound"), {"soundfont"}), group(QStringLiteral("The toolkit"), {"qt"}),
            group(QStringLiteral("Saving and playing MP3"), {"lame", "mpg123"}),
            group(QStringLiteral("The type"), {"fonts"})};
}

} // namespace app
