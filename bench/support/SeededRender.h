#pragma once

#include "bench/support/NoteCatalogue.h"
#include "bench/support/SeededPerformance.h"

#include "app/SteppedRenderTimer.h"
#include "app/TackGraph.h"

#include <QByteArray>

#include <memory>

namespace bench {

/// The wave file of the seeded performance, rendered once by the app's renderer with the app's notes.
inline const QByteArray& seededRenderWave() {
    static const QByteArray wav = [] {
        NoteCatalogue catalogue;
        auto timer = std::make_unique<app::SteppedRenderTimer>();
        app::SteppedRenderTimer* ticks = timer.get();
        app::TackGraph graph(catalogue.sounds(), std::move(timer));
        graph.renderToWaveFile(seededPerformance());
        ticks->runUntilStopped();
        const auto* bytes = graph.getWaveFile();
        return QByteArray(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size()));
    }();
    return wav;
}

} // namespace bench
