#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

/// The folder of the user's recordings, as the controller uses it. DocumentsDirectory is the real one.
class IDocumentsFolder {
public:
    virtual ~IDocumentsFolder() = default;

    /// The folder's absolute path.
    virtual QString path() const = 0;
    /// The absolute path of `name` + "." + `extension` in the folder (the name is not checked).
    virtual QString filePath(const QString& name, const QString& extension) const = 0;
    /// Whether that file exists.
    virtual bool exists(const QString& name, const QString& extension) const = 0;
    /// Writes `bytes` as `name` + "." + `extension`, replacing a file of that name only once the new one is
    /// complete. Returns an empty text, or the failure as a sentence for the user.
    virtual QString writeFile(const QString& name, const QString& extension,
                              const QByteArray& bytes) const = 0;
};

} // namespace platform
