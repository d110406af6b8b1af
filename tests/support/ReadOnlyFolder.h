#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace testsupport {

/// Makes a folder refuse new files for as long as it lives, for root too: root ignores permission bits, so
/// the folder is then marked immutable (ext4 and most Linux file systems). ok() is false where neither works.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(QString path) : _path(std::move(path)) {
        if (geteuid() != 0) {
            _ok = QFile::setPermissions(_path, QFile::ReadOwner | QFile::ExeOwner);
            _chmod = _ok;
            return;
        }
        _ok = setImmutable(true);
    }
    ~ReadOnlyFolder() {
        if (_chmod)
            QFile::setPermissions(_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        else if (_ok)
            setImmutable(false);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool ok() const { return _ok; }

private:
    bool setImmutable(bool on) {
        const int fd = ::open(QFile::encodeName(_path).constData(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QString _path;
    bool _ok = false;
    bool _chmod = false;
};

} // namespace testsupport
