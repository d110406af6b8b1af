/*
 * Opens one reader per index in parallel, then builds the list serially so that its order follows
 * `indices`.
 */
#include "app/assets/mp3/NoteSounds.h"

#include "app/util/InParallel.h"

#include <stdexcept>
#include <string>

namespace app {

NoteSounds::NoteSounds(const std::vector<std::uint32_t>& indices, const Opener& open) {
    std::vector<std::unique_ptr<engine::IPlatformSound>> readers(indices.size());
    inParallel(indices.size(), [&](std::size_t i) {
        // Each task writes only its own slot of a vector sized beforehand, so the slots need no
        // lock.
        readers[i] = open(indices[i]);
        if (!readers[i])
            throw std::invalid_argument("no sound for catalogue index " + std::to_string(indices[i]));
    });
    _readers = std::move(readers);
    for (std::size_t i = 0; i < indices.size(); ++i)
        _list.emplace_back(static_cast<std::int32_t>(indices[i]), _readers[i].get());
}

} // namespace app
