#pragma once

namespace engine {

class MusicProcessorGraphNode;
class Pin;

/// One wire of the graph: an output pin of one node feeding an input pin of another.
class MusicProcessorGraphConnection {
public:
    MusicProcessorGraphConnection(Pin& from, Pin& to, MusicProcessorGraphNode& fromNode,
                                  MusicProcessorGraphNode& toNode)
        : fromGraphNode(&fromNode), toGraphNode(&toNode), fromPin(&from), toPin(&to) {}

    MusicProcessorGraphNode* fromGraphNode;
    MusicProcessorGraphNode* toGraphNode;
    Pin* fromPin; // always an output pin
    Pin* toPin;   // always an input pin
};

} // namespace engine
