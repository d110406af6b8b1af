/*
 * Runs the graph by pulling: a node first has its feeders process, then hands its four buffers to
 * its processor. A node that feeds several others still runs once, because hasProcessed stays set
 * until reset(), which therefore has to come between blocks. The connection lists hold plain
 * pointers, so disconnect() drops a pointer and leaves the connection object alone.
 */
#include "engine/musicprocessor/graph/MusicProcessorGraphNode.h"

#include "engine/musicprocessor/MusicProcessor.h"
#include "engine/musicprocessor/Pin.h"

#include <algorithm>

namespace engine {

MusicProcessorGraphNode::MusicProcessorGraphNode(MusicProcessor& p)
    : audioInputBuffer(MultiChannelAudioBuffer::createEmpty(p.getNumberOfAudioInputs())),
      audioOutputBuffer(MultiChannelAudioBuffer::createEmpty(p.getNumberOfAudioOutputs())),
      eventInputBuffer(MultiChannelEventBuffer::createEmpty(p.getNumberOfEventInputs())),
      eventOutputBuffer(MultiChannelEventBuffer::createEmpty(p.getNumberOfEventOutputs())), processor(&p) {}

void MusicProcessorGraphNode::process() {
    if (hasProcessed)
        return;
    // Marked before the feeders run, so a loop that slipped past the graph's check cannot recurse forever.
    hasProcessed = true;
    for (MusicProcessorGraphConnection* c : audioInputConnections)
        c->fromGraphNode->process();
    for (MusicProcessorGraphConnection* c : eventInputConnections)
        c->fromGraphNode->process();
    processor->process(audioInputBuffer, audioOutputBuffer, eventInputBuffer, eventOutputBuffer);
    // Once the log is filled to its capacity, further processors run without being noted.
    if (_orderLog && _orderLog->size() < _orderLog->capacity()) // never grows on the render path
        _orderLog->push_back(processor);
}

void MusicProcessorGraphNode::disconnect(const Pin& outputPin, const Pin& inputPin) {
    // The same call serves either end of a wire: the node owning the output pin looks in its
    // output lists, the other in its input lists.
    const bool outgoing = &outputPin.getProcessor() == processor;
    auto& list = outputPin.getType() == Pin::AUDIO_PIN
                     ? (outgoing ? audioOutputConnections : audioInputConnections)
                     : (outgoing ? eventOutputConnections : eventInputConnections);
    const auto found = std::find_if(list.begin(), list.end(), [&](const MusicProcessorGraphConnection* c) {
        return c->fromPin == &outputPin && c->toPin == &inputPin;
    });
    if (found != list.end())
        list.erase(found);
}

} // namespace engine
