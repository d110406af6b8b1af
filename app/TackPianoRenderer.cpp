/*
 * Passes the sounds and the timer to TackGraph, whose constructor throws for a null timer.
 */
#include "app/TackPianoRenderer.h"

namespace app {

TackPianoRenderer::TackPianoRenderer(const engine::SoundList& sounds,
                                     std::unique_ptr<IRenderTimer> renderTimer)
    : tackGraph(sounds, std::move(renderTimer)) {}

} // namespace app
