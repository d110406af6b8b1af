#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

namespace testsupport {

/// Stands in for the browser (and the mail composer): while it lives, every address the code under test
/// hands to the system for one of `schemes` is kept in `urls` instead of opened.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    explicit UrlCatcher(QStringList schemes = {QStringLiteral("http")});
    ~UrlCatcher() override;

    QList<QUrl> urls;

public slots:
    void open(const QUrl& url);

private:
    QStringList _schemes;
};

} // namespace testsupport
