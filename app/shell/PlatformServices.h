#pragma once

#include "app/shell/Services.h"
#include "app/shell/Settings.h"
#include "platform/browser/Browser.h"
#include "platform/files/DocumentsDirectory.h"

namespace app {

/// The real adapters of the run, made from the settings: the documents folder, the browser, the MP3
/// encoder, network checks and uploads (with the settings' time limit without progress), the Qt render
/// timer, the runtime clock and the live sound. services() hands them out.
class PlatformServices {
public:
    /// `live` is borrowed and may be null (a program without live sound).
    PlatformServices(const Settings& settings, LiveSound* live);
    PlatformServices(const PlatformServices&) = delete;
    PlatformServices& operator=(const PlatformServices&) = delete;

    /// The adapters, for handing down; a test may replace any of them in its copy.
    const Services& services() const { return _services; }

private:
    platform::DocumentsDirectory _documents;
    platform::Browser _browser;
    Services _services;
};

} // namespace app
