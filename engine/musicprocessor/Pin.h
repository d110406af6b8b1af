#pragma once

#include <cstdint>
#include <vector>

namespace engine {

class MusicProcessor;

/// One port of a processor: an audio or event input or output. Pins only record their connections; the
/// processing graph makes them and calls `connect` and `disconnect` on both pins of a pair. An output feeds
/// at most one input; an input can be fed by any number of outputs.
class Pin {
public:
    static constexpr std::uint32_t AUDIO_PIN = 0;
    static constexpr std::uint32_t EVENT_PIN = 1;

    /// An unconnected pin of that processor (borrowed, it owns the pin).
    Pin(MusicProcessor& processor, std::uint32_t index, std::uint32_t type, bool isInput);

    Pin(const Pin&) = delete;
    Pin& operator=(const Pin&) = delete;

    bool isInputPin() const { return _isInputPin; }
    std::uint32_t getType() const { return _type; }
    /// Position among the processor's pins of the same kind and direction, from 0.
    std::uint32_t getIndex() const { return _index; }
    MusicProcessor& getProcessor() const { return *_processor; }

    /// With a pin: for an input, whether that pin feeds it; for an output, whether that pin is its target.
    /// Without (nullptr): whether any connection exists.
    bool isConnected(const Pin* other = nullptr) const;

    /// Input: appends the other pin to its feeders; raises MusicProcessorError "Trying to connect the same
    /// processor twice to the same input pin!" when it already feeds it. Output: makes the other pin its
    /// target; raises "Trying to connect an output pin which is already connected!" when it has one.
    void connect(Pin& other);

    /// Removes the connection with the other pin; raises MusicProcessorError "Trying to disconnect pins
    /// which are not connected!" when there is none. An input stays connected while other outputs feed it.
    void disconnect(Pin& other);

    /// True only for an input and an output of the same type that are not yet connected to each other,
    /// where the output has no target yet.
    static bool areConnectable(const Pin& a, const Pin& b);

    /// Whether a is connected to b (as `a.isConnected(&b)`).
    static bool areDisconnectable(const Pin& a, const Pin& b);

    /// For an input pin: the output pins feeding it, in the order connected.
    const std::vector<Pin*>& getInputs() const { return _inputs; }
    /// For an output pin: the input pin it feeds, or nullptr.
    Pin* getOutput() const { return _output; }
    /// For an input pin: how many output pins feed it.
    std::int32_t getNumInputConnections() const { return _numInputConnections; }

private:
    std::uint32_t _type;
    std::uint32_t _index;
    bool _isInputPin;
    std::int32_t _numInputConnections = 0;
    MusicProcessor* _processor;
    bool _isConnected = false;
    std::vector<Pin*> _inputs;
    Pin* _output = nullptr;
};

} // namespace engine
