/*
 * Keeps a parameter's listeners and tells them of changes, even when a callback adds or removes
 * listeners or starts a further notification. While the depth count is above zero, removal only
 * blanks entries.
 */
#include "engine/musicprocessor/parameters/Parameter.h"

#include <algorithm>

namespace engine {

void Parameter::addListener(IParameterChangeListener& listener) {
    _listeners.push_back(&listener);
}

void Parameter::removeListener(IParameterChangeListener& listener) {
    const auto found = std::find(_listeners.begin(), _listeners.end(), &listener);
    if (found == _listeners.end()) {
        return;
    }
    if (_notificationDepth > 0) {
        *found = nullptr;
    } else {
        _listeners.erase(found);
    }
}

void Parameter::removeAllListeners() {
    if (_notificationDepth > 0) {
        std::fill(_listeners.begin(), _listeners.end(), nullptr);
    } else {
        _listeners.clear();
    }
}

void Parameter::notifyListeners() {
    struct Depth {
        Parameter& parameter;
        explicit Depth(Parameter& p) : parameter(p) { ++parameter._notificationDepth; }
        ~Depth() {
            // Outer rounds may still be indexing the list, so only the last one to finish erases
            // the blanks; as a destructor, this also runs when a listener throws.
            if (--parameter._notificationDepth == 0) {
                std::erase(parameter._listeners, nullptr);
            }
        }
    } depth(*this);

    // Indexes are used instead of iterators because a callback that adds a listener may reallocate
    // the vector.
    const size_t count = _listeners.size();
    for (size_t i = 0; i < count; ++i) {
        if (IParameterChangeListener* listener = _listeners[i]) {
            listener->onParameterChange(*this);
        }
    }
}

} // namespace engine
