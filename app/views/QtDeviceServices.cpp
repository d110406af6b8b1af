/*
 * Runs the controller's conversions, connection checks, file work and uploads on the platform
 * adapters and reports to IServiceAnswers. Each conversion, check and upload sits in its map under
 * its WorkId until it ends or is cancelled, and the map entry owns the adapter. The adapter's
 * signals reach lambdas that hold the id and mostly a reference to `answers`, which must therefore
 * outlive the work. On the final signal the entry is dropped before the answer goes out, so new
 * work may start under the same id from within that answer. File requests are answered before the
 * call returns.
 */
#include "app/views/QtDeviceServices.h"

#include "platform/encoding/IMp3Encoder.h"
#include "platform/files/IDocumentsFolder.h"
#include "platform/network/IReachabilityCheck.h"
#include "platform/network/IUpload.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

namespace app {

namespace {
QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// The bytes seen as a QByteArray without a copy; `bytes` must outlive every use of it.
QByteArray view(const SharedBytes& bytes) {
    if (!bytes)
        return {};
    return QByteArray::fromRawData(reinterpret_cast<const char*>(bytes->data()),
                                   static_cast<qsizetype>(bytes->size()));
}

// Can be called from a slot on the adapter's own signal, where deleting it at once would destroy
// the sender. Disconnecting first keeps a late signal from reaching the listener before the event
// loop deletes the adapter.
template <typename Adapter> void dropLater(std::unique_ptr<Adapter> adapter, QObject* listener) {
    if (!adapter)
        return;
    adapter->disconnect(listener);
    adapter.release()->deleteLater();
}
} // namespace

QtDeviceServices::QtDeviceServices(Services services, QObject* parent)
    : QObject(parent), _services(std::move(services)) {}

// The adapters are cancelled while the whole object still stands; the maps then delete them as
// members.
QtDeviceServices::~QtDeviceServices() {
    for (auto& [work, conversion] : _conversions)
        conversion.encoder->cancel();
    for (auto& [work, check] : _checks)
        check->cancel();
    for (auto& [work, transfer] : _transfers)
        transfer.upload->cancel();
}

// Four of the services are this object itself, so the result must not be used after it is gone.
DeviceServices QtDeviceServices::deviceServices() {
    DeviceServices device;
    device.clock = _services.clock;
    device.documents = this;
    device.encoder = this;
    device.reachability = this;
    device.upload = this;
    device.makeRenderTimer = _services.makeRenderTimer;
    device.serverUrl = _services.serverUrl.toString().toStdString();
    return device;
}

// ---- The MP3 conversion --------------------------------------------------------------------------------

void QtDeviceServices::convert(WorkId work, SharedBytes wav, IServiceAnswers& answers) {
    Conversion& conversion = _conversions[work];
    // The wave is stored before the encoder is made, as view() copies nothing: its QByteArray
    // points into the bytes that this map entry keeps alive.
    conversion.wav = std::move(wav);
    conversion.encoder = _services.makeMp3Encoder(view(conversion.wav));
    platform::IMp3Encoder* encoder = conversion.encoder.get();
    connect(encoder, &platform::IMp3Encoder::progress, this,
            [work, &answers](double done, double) { answers.conversionProgress(work, done); });
    connect(encoder, &platform::IMp3Encoder::completed, this, [this, work, &answers, encoder] {
        // `mp3` may refer into the encoder, so its bytes are copied before the conversion is
        // dropped.
        const QByteArray& mp3 = encoder->result();
        auto bytes = std::make_shared<const Bytes>(mp3.begin(), mp3.end());
        dropConversion(work);
        answers.conversionCompleted(work, std::move(bytes));
    });
    connect(encoder, &platform::IMp3Encoder::error, this, [this, work, &answers](const QString& text) {
        dropConversion(work);
        answers.conversionFailed(work, text.toStdString());
    });
    // Started after the connections, so that an encoder that signals from within start() is heard.
    encoder->start();
}

void QtDeviceServices::dropConversion(WorkId work) {
    const auto found = _conversions.find(work);
    if (found == _conversions.end())
        return;
    dropLater(std::move(found->second.encoder), this);
    _conversions.erase(found);
}

// Looks the id up in all three maps; one that is in none does nothing. Each drop searches again,
// so an entry that went during cancel() does no harm there.
void QtDeviceServices::cancel(WorkId work) {
    if (const auto c = _conversions.find(work); c != _conversions.end()) {
        c->second.encoder->cancel();
        dropConversion(work);
    }
    if (const auto c = _checks.find(work); c != _checks.end()) {
        c->second->cancel();
        dropCheck(work);
    }
    if (const auto t = _transfers.find(work); t != _transfers.end()) {
        t->second.upload->cancel();
        dropTransfer(work);
    }
}

// ---- The connection check ------------------------------------------------------------------------------

void QtDeviceServices::check(WorkId work, const std::string& url, IServiceAnswers& answers) {
    auto& check = _checks[work];
    // 200 is UploadProtocol::REACHABLE_STATUS written out, so the two must change together.
    check = _services.makeReachabilityCheck(QUrl(qt(url)), QSet<int>{200});
    platform::IReachabilityCheck* adapter = check.get();
    connect(adapter, &platform::IReachabilityCheck::answered, this, [this, work, &answers, adapter] {
        const bool reachable = adapter->isReachable();
        const std::string reason = adapter->failureReason().toStdString();
        dropCheck(work);
        answers.checkAnswered(work, reachable, reachable ? std::string() : reason);
    });
    adapter->start();
}

void QtDeviceServices::dropCheck(WorkId work) {
    const auto found = _checks.find(work);
    if (found == _checks.end())
        return;
    dropLater(std::move(found->second), this);
    _checks.erase(found);
}

// ---- The documents folder ------------------------------------------------------------------------------

std::string QtDeviceServices::locationOf(const std::string& fileName) const {
    return QDir(_services.documents->path()).filePath(qt(fileName)).toStdString();
}

void QtDeviceServices::find(WorkId work, const std::string& fileName, IServiceAnswers& answers) {
    // isFile is false for a folder, so a folder of that name does not count as found.
    answers.fileFound(work, QFileInfo(qt(locationOf(fileName))).isFile());
}

void QtDeviceServices::write(WorkId work, const std::string& fileName, SharedBytes bytes,
                             IServiceAnswers& answers) {
    const QString name = qt(fileName);
    // The last dot splits name and type: "take.2.mp3" is written as "take.2" and "mp3". Without a
    // dot nothing is written and the problem text is the answer.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString problem =
        dot < 0 ? QStringLiteral("The recording has no file type.")
                : _services.documents->writeFile(name.left(dot), name.mid(dot + 1), view(bytes));
    answers.fileWritten(work, problem.toStdString());
}

// ---- The upload ----------------------------------------------------------------------------------------

void QtDeviceServices::send(WorkId work, const std::string& url, const Fields& fields, const std::string&,
                            const std::string& location, const std::string& uploadFileName,
                            IServiceAnswers& answers) {
    Transfer& transfer = _transfers[work];
    transfer.upload = _services.makeUpload();
    platform::IUpload* upload = transfer.upload.get();
    connect(upload, &platform::IUpload::opened, this, [work, &answers] { answers.uploadOpened(work); });
    connect(upload, &platform::IUpload::progress, this, [work, &answers](qint64 sent, qint64 total) {
        answers.uploadProgress(work, static_cast<double>(sent), static_cast<double>(total));
    });
    // Success comes in two steps: completed, then answerReceived with the server's text. The zero
    // timer set here leaves the text one turn of the event loop; if the transfer is still
    // unanswered by then, an empty answer ends it.
    connect(upload, &platform::IUpload::completed, this, [this, work, &answers] {
        _transfers[work].completed = true;
        answers.uploadCompleted(work);
        // A success without a body still ends: the controller reads the empty answer as no stored name.
        QTimer::singleShot(0, this, [this, work, &answers] {
            // Looked up afresh because answerReceived or a cancel may have dropped the transfer
            // since the timer was set.
            const auto t = _transfers.find(work);
            if (t == _transfers.end() || t->second.answered)
                return;
            dropTransfer(work);
            answers.uploadAnswered(work, {});
        });
    });
    connect(upload, &platform::IUpload::answerReceived, this, [this, work, &answers](const QString& text) {
        if (const auto t = _transfers.find(work); t != _transfers.end())
            t->second.answered = true;
        dropTransfer(work);
        answers.uploadAnswered(work, text.toStdString());
    });
    // Keeps the status and body without answering: the ioError handler reports them, so it relies
    // on refused coming first.
    connect(upload, &platform::IUpload::refused, this, [this, work](int status, const QString& body) {
        Transfer& t = _transfers[work];
        t.refusedStatus = status;
        t.refusal = body;
    });
    connect(upload, &platform::IUpload::ioError, this, [this, work, &answers, upload](const QString&) {
        const auto t = _transfers.find(work);
        // Status 0 stands for no refusal. `t` is read below only when the status is not 0, which
        // implies a found entry; the reason is copied before dropTransfer erases that entry.
        const int status = t != _transfers.end() ? t->second.refusedStatus : 0;
        // The server's own sentence, or a cause the network layer knows (a certificate, a redirect); the
        // controller has the words for a plain network failure.
        const QString reason = status != 0 ? t->second.refusal : upload->failureReason();
        dropTransfer(work);
        answers.uploadFailed(work, status, reason.toStdString());
    });
    platform::IUpload::Fields form;
    for (const auto& [key, value] : fields)
        form.append({qt(key), qt(value)});
    upload->start(QUrl(qt(url)), form, qt(location), qt(uploadFileName));
}

void QtDeviceServices::dropTransfer(WorkId work) {
    const auto found = _transfers.find(work);
    if (found == _transfers.end())
        return;
    dropLater(std::move(found->second.upload), this);
    _transfers.erase(found);
}

} // namespace app
