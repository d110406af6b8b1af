#pragma once

#include "platform/files/IDocumentsFolder.h"

#include <QByteArray>
#include <QString>

namespace platform {

/// The folder where the user's recordings live: by default a "TackPiano" folder in the user's Documents.
/// Files are written through QSaveFile, so a failed write leaves any earlier file of the same name intact.
class DocumentsDirectory final : public IDocumentsFolder {
public:
    /// Uses the folder at `path` (made on first write if missing).
    explicit DocumentsDirectory(QString path) : _path(std::move(path)) {}

    /// "<Documents>/TackPiano" of the user running the app.
    static QString defaultPath();

    QString path() const override { return _path; }

    /// Makes the folder (and its parents) if it is missing. Returns an empty text, or why it failed.
    QString ensureExists() const;

    /// Empty when `name` + "." + `extension` is a file inside the folder; otherwise why not. Only a guard:
    /// the rules a user's name must meet are the recording controller's (app/util/FileNameRules).
    static QString checkStaysInFolder(const QString& name, const QString& extension);

    /// The absolute path of `name` + "." + `extension` in this folder (the name is not checked).
    QString filePath(const QString& name, const QString& extension) const override;
    bool exists(const QString& name, const QString& extension) const override;

    /// Writes `bytes` as `name` + "." + `extension`, replacing a file of that name only once the new one
    /// is complete. Returns an empty text, or the failure's message.
    QString writeFile(const QString& name, const QString& extension, const QByteArray& bytes) const override;

private:
    /// The user's sentence for a failed write of `needed` bytes: a full device says so.
    QString writeFailure(const QString& reported, qint64 needed) const;

    QString _path;
};

} // namespace platform
