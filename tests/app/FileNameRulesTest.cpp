// The rules a recording's name must meet, with the reason for each refusal (UTF-8, as both front ends hand
// names in).
#include "app/util/FileNameRules.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

TEST(FileNameRules, RefusesNamesThatCannotBeAFileNameAndSaysWhy) {
    struct Case {
        QString name;
        const char* reason; // empty: accepted
    };
    const Case cases[] = {
        {"Morning", ""},
        {"a tune. with dots and  spaces ", ""},
        {"Übung 3 — ünicode ☃", ""},
        {".hidden", ""},
        {QString(251, 'a'), ""},
        {"", "type a name"},
        {"   ", "type a name"},
        {QStringLiteral(" \u00a0"), "type a name"},
        {".", "cannot be used"},
        {"..", "cannot be used"},
        {"a/b", "cannot contain /"},
        {"../escape", "cannot contain /"},
        {"a\\b", "cannot contain /"},
        {QString("a") + QChar(0) + "b", "control character"},
        {"tab\there", "control character"},
        {"what?", "cannot contain any of"},
        {"a:b", "cannot contain any of"},
        // The limit in terms the user can count: characters for plain letters, bytes for wider ones.
        {QString(252, 'a'),
         "too long: it has 252 characters, and with \".mp3\" a name can have at most 251."},
        {QString(126, QChar(0x00e9)),
         "at most 255 bytes, and this one takes 256"}, // 252 UTF-8 bytes + ".mp3"
    };
    for (const Case& c : cases) {
        const QString why =
            QString::fromStdString(app::FileNameRules::checkFileName(c.name.toStdString(), "mp3"));
        if (*c.reason == 0)
            EXPECT_TRUE(why.isEmpty()) << c.name.toStdString() << ": " << why.toStdString();
        else
            EXPECT_TRUE(why.contains(QLatin1String(c.reason)))
                << c.name.toStdString() << ": " << why.toStdString();
    }
}

} // namespace
