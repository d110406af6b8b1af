/*
 * Lets a test play the part of the sound device, encoder, network and disk by hand. The
 * ScriptedServices constructor fills an app::Services with the fixed adapters and with factories;
 * code under test calls those, and the test then drives the objects made through calls such as
 * complete, answer or succeed, which emit the signals.
 */
#include "tests/support/ScriptedServices.h"

namespace testsupport {

std::uint64_t ScriptedSoundOutput::play(platform::SharedPcm buffer, float) {
    const std::uint64_t id = _next++;
    // The map holds shared pointers to const void, so one map keeps both kinds of sound alive,
    // with ids from one counter.
    _playing[id] = std::move(buffer);
    return id;
}

std::uint64_t ScriptedSoundOutput::play(platform::SharedStream sound, float) {
    const std::uint64_t id = _next++;
    _playing[id] = std::move(sound);
    return id;
}

void ScriptedSoundOutput::finish(std::uint64_t id) {
    // Erased before the signal, so a slot already sees the sound as ended. An id that was stopped
    // or is unknown emits nothing.
    if (_playing.erase(id) != 0)
        emit finished(id);
}

void ScriptedEncoder::complete(QByteArray bytes) {
    // State and result are set first, because slots may read them during the signals.
    running = false;
    mp3 = std::move(bytes);
    emit progress(100, 100);
    emit completed();
}

void ScriptedEncoder::failWith(const QString& text) {
    running = false;
    emit error(text);
}

void ScriptedCheck::answer(bool isReachable) {
    started = false;
    reachable = isReachable;
    emit answered();
}

void ScriptedUpload::start(const QUrl& to, const Fields& withFields, const QString& path,
                           const QString& name) {
    url = to;
    fields = withFields;
    filePath = path;
    uploadFileName = name;
    running = true;
}

bool ScriptedUpload::cancel() {
    if (!running)
        return false;
    running = false;
    cancelled = true;
    return true;
}

void ScriptedUpload::succeed(const QString& answer) {
    emit opened();
    emit progress(100, 100);
    // Still running during opened and progress, no longer when completed is emitted.
    running = false;
    emit completed();
    if (!answer.isEmpty())
        emit answerReceived(answer);
}

void ScriptedUpload::failIo(const QString& text) {
    running = false;
    emit ioError(text);
}

QString ScriptedDocuments::writeFile(const QString& name, const QString& extension,
                                     const QByteArray& bytes) const {
    if (!refuseWith.isEmpty())
        return refuseWith;
    // The key has the form exists() looks up, and a second write to it replaces the first. An
    // empty return means success.
    files[name + QLatin1Char('.') + extension] = bytes;
    return {};
}

ScriptedServices::ScriptedServices() {
    _services.soundOutput = &sound;
    _services.clock = &clock;
    _services.documents = &documents;
    _services.browser = &browser;
    _services.makeMp3Encoder = [this](const QByteArray& wav) {
        auto encoder = std::make_unique<ScriptedEncoder>(wav);
        // The caller owns the encoder; the list's weak pointer turns null when it is destroyed.
        encoders << encoder.get();
        return encoder;
    };
    _services.makeReachabilityCheck = [this](const QUrl& url, const QSet<int>&) {
        auto check = std::make_unique<ScriptedCheck>(url);
        checks << check.get();
        return check;
    };
    _services.makeUpload = [this] {
        auto upload = std::make_unique<ScriptedUpload>();
        uploads << upload.get();
        return upload;
    };
    _services.makeRenderTimer = [this] {
        auto timer = std::make_unique<app::SteppedRenderTimer>();
        // A plain pointer to the newest timer, usable only while its owner keeps it.
        renderTimer = timer.get();
        return timer;
    };
    // The .invalid domain is reserved and never resolves, so a stray real request could reach no
    // server.
    _services.serverUrl = QUrl(QStringLiteral("http://share.invalid:8377"));
}

} // namespace testsupport
