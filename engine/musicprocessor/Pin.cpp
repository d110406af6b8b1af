/*
 * Keeps one side of a connection between pins: an input holds a list of feeders, an output a
 * single target. Each call changes only the pin it is made on, so a pair is consistent only after
 * the same call on both pins. The static checks answer beforehand whether a call would be
 * accepted.
 */
#include "engine/musicprocessor/Pin.h"

#include "engine/musicprocessor/MusicProcessorError.h"

#include <algorithm>

namespace engine {

Pin::Pin(MusicProcessor& processor, std::uint32_t index, std::uint32_t type, bool isInput)
    : _type(type), _index(index), _isInputPin(isInput), _processor(&processor) {}

bool Pin::isConnected(const Pin* other) const {
    if (other == nullptr) {
        return _isConnected;
    }
    if (_isInputPin) {
        return std::find(_inputs.begin(), _inputs.end(), other) != _inputs.end();
    }
    return _output == other;
}

void Pin::connect(Pin& other) {
    if (_isInputPin) {
        if (isConnected(&other)) {
            throw MusicProcessorError("Trying to connect the same processor twice to the same input pin!");
        }
        _inputs.push_back(&other);
        ++_numInputConnections;
    } else {
        if (_output != nullptr) {
            throw MusicProcessorError("Trying to connect an output pin which is already connected!");
        }
        _output = &other;
    }
    _isConnected = true;
}

void Pin::disconnect(Pin& other) {
    if (!isConnected(&other)) {
        throw MusicProcessorError("Trying to disconnect pins which are not connected!");
    }
    if (_isInputPin) {
        // The flag follows the lowered count: from two feeders to one it stays true, from one to
        // none it clears. The check above guarantees that find hits, so erase never receives
        // end().
        --_numInputConnections;
        _isConnected = _numInputConnections != 0;
        _inputs.erase(std::find(_inputs.begin(), _inputs.end(), &other));
    } else {
        _output = nullptr;
        _isConnected = false;
    }
}

bool Pin::areConnectable(const Pin& a, const Pin& b) {
    if (a._isInputPin == b._isInputPin || a._type != b._type) {
        return false;
    }
    const Pin& input = a._isInputPin ? a : b;
    const Pin& output = a._isInputPin ? b : a;
    // Only the output must be free, as an input takes several feeders.
    return !input.isConnected(&output) && output._output == nullptr;
}

bool Pin::areDisconnectable(const Pin& a, const Pin& b) {
    return a.isConnected(&b);
}

} // namespace engine
