#pragma once

#include "engine/musicprocessor/MultiChannelAudioBuffer.h"
#include "engine/musicprocessor/MultiChannelEventBuffer.h"
#include "engine/musicprocessor/graph/MusicProcessorGraphConnection.h"

#include <vector>

namespace engine {

class MusicProcessor;

/// A processor's place in the graph: its connections (in the order they were made) and the four buffers
/// it processes with, one slot per pin, a slot present while its pin is connected.
class MusicProcessorGraphNode {
public:
    explicit MusicProcessorGraphNode(MusicProcessor& processor);

    /// Forgets that the processor ran in this block.
    void reset() { hasProcessed = false; }

    /// Runs, once per block, every node that feeds this one (audio inputs first, then event inputs, each in
    /// the order connected) and then this node's processor.
    void process();

    /// Removes the record of exactly this pair of pins from this node's lists, if it is there.
    void disconnect(const Pin& outputPin, const Pin& inputPin);

    bool getHasProcessed() const { return hasProcessed; }

    /// Where process() notes each processor it runs, in order (the graph's record of a block), or nullptr.
    void setOrderLog(std::vector<const MusicProcessor*>* log) { _orderLog = log; }

    std::vector<MusicProcessorGraphConnection*> audioInputConnections;
    std::vector<MusicProcessorGraphConnection*> eventInputConnections;
    std::vector<MusicProcessorGraphConnection*> audioOutputConnections;
    std::vector<MusicProcessorGraphConnection*> eventOutputConnections;
    MultiChannelAudioBuffer audioInputBuffer;
    MultiChannelAudioBuffer audioOutputBuffer;
    MultiChannelEventBuffer eventInputBuffer;
    MultiChannelEventBuffer eventOutputBuffer;
    MusicProcessor* processor;

private:
    bool hasProcessed = false;
    std::vector<const MusicProcessor*>* _orderLog = nullptr;
};

} // namespace engine
