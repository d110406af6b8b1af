/*
 * Fills one Services object with pointers to the adapters this object holds, the borrowed live
 * sound and the shared clock, and with factories that make a new encoder, check, upload or timer
 * per call.
 */
#include "app/shell/PlatformServices.h"

#include "app/QtRenderTimer.h"
#include "app/shell/LiveSound.h"
#include "platform/clock/RuntimeClock.h"
#include "platform/encoding/Mp3Encoder.h"
#include "platform/network/MultipartUpload.h"
#include "platform/network/ReachabilityCheck.h"

namespace app {

PlatformServices::PlatformServices(const Settings& settings, LiveSound* live)
    : _documents(settings.documentsDir.isEmpty() ? platform::DocumentsDirectory::defaultPath()
                                                 : settings.documentsDir) {
    // A copy, because the factories run after the constructor returns and must not depend on the
    // settings reference.
    const int stallMs = settings.networkStallMs;
    _services.live = live;
    _services.soundOutput = live != nullptr ? &live->output() : nullptr;
    _services.clock = &platform::RuntimeClock::instance();
    // This address and the browser's point into this object, so it must outlive every copy of the
    // Services it hands out.
    _services.documents = &_documents;
    _services.browser = &_browser;
    _services.makeMp3Encoder = [](const QByteArray& wav) {
        return std::make_unique<platform::Mp3Encoder>(wav);
    };
    _services.makeReachabilityCheck = [stallMs](const QUrl& url, const QSet<int>& acceptable) {
        auto check = std::make_unique<platform::ReachabilityCheck>(url, acceptable);
        check->setStallTimeout(stallMs);
        return check;
    };
    _services.makeUpload = [stallMs] {
        auto upload = std::make_unique<platform::MultipartUpload>();
        upload->setStallTimeout(stallMs);
        return upload;
    };
    _services.makeRenderTimer = [] { return std::make_unique<QtRenderTimer>(); };
    _services.serverUrl = settings.serverUrl;
}

} // namespace app
