#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace testsupport {

/// The whole content of the file at `path`; empty when it cannot be read.
inline QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace testsupport
