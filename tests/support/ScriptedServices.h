#pragma once

// Scripted stand-ins for every platform adapter the controller, the tiles and the library use. Each does
// nothing by itself: a test says when a check answers, an encoder finishes, an upload reports, so a whole
// flow runs synchronously, step by step.

#include "app/SteppedRenderTimer.h"
#include "app/shell/Services.h"
#include "platform/audio/ISoundOutput.h"
#include "platform/browser/IBrowser.h"
#include "platform/clock/IMillisecondClock.h"
#include "platform/encoding/IMp3Encoder.h"
#include "platform/files/IDocumentsFolder.h"
#include "platform/network/IReachabilityCheck.h"
#include "platform/network/IUpload.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <map>
#include <memory>

namespace testsupport {

class SetClock final : public platform::IMillisecondClock {
public:
    double nowMs() const override { return now; }
    double now = 0;
};

/// Plays nothing; a test ends a playback with finish().
class ScriptedSoundOutput final : public platform::ISoundOutput {
    Q_OBJECT
public:
    std::uint64_t play(platform::SharedPcm buffer, float volume) override;
    std::uint64_t play(platform::SharedStream sound, float volume) override;
    void stop(std::uint64_t id) override { _playing.erase(id); }
    bool isPlaying(std::uint64_t id) const override { return _playing.count(id) != 0; }
    QString errorString() const override { return {}; }
    /// The playback reaches its end.
    void finish(std::uint64_t id);
    std::size_t playingCount() const { return _playing.size(); }

private:
    std::map<std::uint64_t, std::shared_ptr<const void>> _playing;
    std::uint64_t _next = 1;
};

class ScriptedEncoder final : public platform::IMp3Encoder {
    Q_OBJECT
public:
    explicit ScriptedEncoder(QByteArray wav) : wav(std::move(wav)) {}
    void start() override { running = true; }
    void cancel() override { running = false; }
    bool isRunning() const override { return running; }
    const QByteArray& result() const override { return mp3; }

    void reportPercent(int percent) { emit progress(percent, 100); }
    /// Ends with `bytes` as the MP3 file.
    void complete(QByteArray bytes);
    void failWith(const QString& text);

    QByteArray wav;
    QByteArray mp3;
    bool running = false;
};

class ScriptedCheck final : public platform::IReachabilityCheck {
    Q_OBJECT
public:
    explicit ScriptedCheck(QUrl url) : url(std::move(url)) {}
    void start() override { started = true; }
    void cancel() override { started = false; }
    bool isReachable() const override { return reachable; }
    void answer(bool isReachable);

    QUrl url;
    bool started = false;
    bool reachable = false;
};

class ScriptedUpload final : public platform::IUpload {
    Q_OBJECT
public:
    void start(const QUrl& to, const Fields& withFields, const QString& path, const QString& name) override;
    bool cancel() override;
    bool isRunning() const override { return running; }

    /// The transfer opens, sends everything and completes; `answer` follows unless it is empty.
    void succeed(const QString& answer);
    void sendProgress(qint64 sent, qint64 total) { emit progress(sent, total); }
    void failIo(const QString& text);

    QUrl url;
    Fields fields;
    QString filePath;
    QString uploadFileName;
    bool running = false;
    bool cancelled = false;
};

/// Files in memory under a made-up folder; `refuseWith` makes every write fail with that text.
class ScriptedDocuments final : public platform::IDocumentsFolder {
public:
    QString path() const override { return QStringLiteral("/scripted/TackPiano"); }
    QString filePath(const QString& name, const QString& extension) const override {
        return path() + QLatin1Char('/') + name + QLatin1Char('.') + extension;
    }
    bool exists(const QString& name, const QString& extension) const override {
        return files.contains(name + QLatin1Char('.') + extension);
    }
    QString writeFile(const QString& name, const QString& extension, const QByteArray& bytes) const override;

    mutable QMap<QString, QByteArray> files;
    QString refuseWith;
};

class ScriptedBrowser final : public platform::IBrowser {
public:
    bool openInNewWindow(const QUrl& url) override {
        urls << url;
        return opens;
    }
    QList<QUrl> urls;
    bool opens = true; ///< false: as a desktop with no browser to hand the address to
};

/// One of each, and the Services that hand them out. The adapters made on request are kept (as weak
/// pointers) so a test can drive the latest one.
class ScriptedServices {
public:
    ScriptedServices();
    ScriptedServices(const ScriptedServices&) = delete;
    ScriptedServices& operator=(const ScriptedServices&) = delete;

    const app::Services& services() const { return _services; }

    SetClock clock;
    ScriptedSoundOutput sound;
    ScriptedDocuments documents;
    ScriptedBrowser browser;
    QList<QPointer<ScriptedEncoder>> encoders;
    QList<QPointer<ScriptedCheck>> checks;
    QList<QPointer<ScriptedUpload>> uploads;
    app::SteppedRenderTimer* renderTimer = nullptr;

private:
    app::Services _services;
};

} // namespace testsupport
