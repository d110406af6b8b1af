#include "app/assets/mp3/NoteSounds.h"

#include <stdexcept>
#include <string>

namespace app {

NoteSounds::NoteSounds(const std::vector<std::uint32_t>& indices, const Opener& open) {
    for (const std::uint32_t index : indices) {
        auto reader = open(index);
        if (!reader)
            throw std::invalid_argument("no sound for catalogue index " + std::to_string(index));
        _readers.push_back(std::move(reader));
        _list.emplace_back(static_cast<std::int32_t>(index), _readers.back().get());
    }
}

} // namespace app
