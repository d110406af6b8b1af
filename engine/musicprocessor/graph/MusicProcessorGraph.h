#pragma once

#include "engine/datastructures/DoubleLinkedList.h"
#include "engine/musicprocessor/MultiChannelAudioBuffer.h"
#include "engine/musicprocessor/MultiChannelEventBuffer.h"
#include "engine/musicprocessor/graph/MusicProcessorGraphConnection.h"
#include "engine/musicprocessor/graph/MusicProcessorGraphNode.h"
#include "engine/util/SampleRate.h"

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace engine {

class MusicProcessor;
class Pin;

/// A set of processors wired pin to pin, processed one block at a time with every producer before its
/// consumers. The graph owns the nodes, the connection records and every audio channel and event list that
/// flows between processors; it borrows the processors, which must outlive it. Outputs connected to one
/// input share the input's channel, so the input receives their sum without a mixing step.
class MusicProcessorGraph {
public:
    static constexpr std::uint32_t SAMPLE_RATE = engine::SAMPLE_RATE;

    explicit MusicProcessorGraph(std::uint32_t blockSize);
    ~MusicProcessorGraph();
    MusicProcessorGraph(const MusicProcessorGraph&) = delete;
    MusicProcessorGraph& operator=(const MusicProcessorGraph&) = delete;

    /// Fails (MusicProcessorError) when the processor is already in the graph, or when it provides time
    /// info and the graph already has a provider.
    void addProcessor(MusicProcessor& processor);
    /// Disconnects every pin of the processor and removes it; fails when it is not in the graph.
    void removeProcessor(MusicProcessor& processor);

    /// Wires an output pin to an input pin; the pins may be given in either order. Fails, unless quiet, when
    /// they cannot be connected (same direction, different kinds, the output already feeds an input, the
    /// pair already connected) or when the wire would close a loop; fails even when quiet when a processor
    /// was never added or a pin is one its processor did not have when it was added (its pins changed
    /// since). A failed call changes nothing.
    void connect(Pin& outputPin, Pin& inputPin, bool quiet = false);
    /// Unwires the pair (either order); fails, unless quiet, when they are not connected.
    void disconnect(Pin& outputPin, Pin& inputPin, bool quiet = false);
    /// Whether the output pin feeds the input pin.
    bool isConnected(const Pin& outputPin, const Pin& inputPin) const;

    /// The processor's audio input buffer (slot k: the channel feeding its input k), or nullptr when the
    /// processor is not in the graph. After process() it holds the block's summed audio.
    MultiChannelAudioBuffer* getAudioInputBuffers(const MusicProcessor& processor);
    /// The same for event inputs.
    MultiChannelEventBuffer* getEventInputBuffers(const MusicProcessor& processor);

    /// Finds the sinks to start each block from and initializes every processor with the graph's block
    /// size and 44100 frames per second, in the order added.
    void initialize();
    void startProcessing();
    void stopProcessing();
    void uninitialize();

    /// Processes one block: zeroes every channel, empties every event list, then runs the time provider
    /// and every sink, each pulling what feeds it first.
    void process();

    std::uint32_t getBufferSize() const { return _bufferSize; }
    /// How many audio channels and event lists the graph has made so far (released ones included).
    std::uint32_t getNumberOfAudioChannels() const { return _audioBuffer.getNumChannels(); }
    std::uint32_t getNumberOfEventLists() const { return _eventBuffer.getNumChannels(); }
    /// How many wires there are.
    std::size_t getNumberOfConnections() const { return _connections.size(); }
    /// The processors in the order process() last ran them (for checking a graph's order).
    const std::vector<const MusicProcessor*>& getLastProcessingOrder() const { return _lastOrder; }

private:
    MusicProcessorGraphNode* nodeOf(const MusicProcessor& processor) const;
    bool reaches(const MusicProcessorGraphNode& from, const MusicProcessorGraphNode& to) const;
    void disconnectPins(Pin& outputPin, Pin& inputPin);

    std::vector<MusicProcessorGraphNode*> _outputNodes;
    std::vector<std::unique_ptr<MusicProcessorGraphNode>> _nodes;
    std::unordered_map<const MusicProcessor*, MusicProcessorGraphNode*> _nodeLookup;
    MultiChannelAudioBuffer _audioBuffer;
    MultiChannelEventBuffer _eventBuffer;
    std::uint32_t _bufferSize;
    DoubleLinkedList<AudioChannel*> _audioBufferChannels;
    DoubleLinkedList<SortedEventList*> _eventBufferChannels;
    std::vector<MusicProcessorGraphNode*> _timeInfoGeneratingNodes;
    bool _hasTimeGenerator = false;
    std::list<MusicProcessorGraphConnection> _connections;
    std::vector<const MusicProcessor*> _lastOrder;
};

} // namespace engine
