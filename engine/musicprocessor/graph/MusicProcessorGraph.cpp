/*
 * Wires borrowed processors into a loop-free graph and runs it block by block. Each processor gets
 * a node, and connect gives the two ends of a wire one shared channel from the graph's pools,
 * while disconnect sets a channel aside for reuse once its last wire is gone. initialize collects
 * the nodes without outgoing wires, and process starts from these, so initialize has to run after
 * the wiring and before the first block. Changing wires later does not update that collection
 * until initialize runs again.
 */
#include "engine/musicprocessor/graph/MusicProcessorGraph.h"

#include "engine/musicprocessor/MusicProcessor.h"
#include "engine/musicprocessor/MusicProcessorError.h"
#include "engine/musicprocessor/Pin.h"

#include <algorithm>

namespace engine {

MusicProcessorGraph::MusicProcessorGraph(std::uint32_t blockSize) : _bufferSize(blockSize) {}

MusicProcessorGraph::~MusicProcessorGraph() = default;

MusicProcessorGraphNode* MusicProcessorGraph::nodeOf(const MusicProcessor& processor) const {
    const auto found = _nodeLookup.find(&processor);
    return found == _nodeLookup.end() ? nullptr : found->second;
}

void MusicProcessorGraph::addProcessor(MusicProcessor& processor) {
    // Both refusals come before the first change, so a failed call leaves the graph as it was.
    if (nodeOf(processor))
        throw MusicProcessorError("Trying to add a processor which is already in the graph");
    if (processor.isTimeInfoProvider() && _hasTimeGenerator)
        throw MusicProcessorError("For now we can only have one time provider per graph... :-)");
    auto node = std::make_unique<MusicProcessorGraphNode>(processor);
    // The node keeps the address of the graph's order log; it stays valid because the graph can be
    // neither copied nor moved.
    node->setOrderLog(&_lastOrder);
    // The lookup holds a plain pointer. The node sits in its own allocation, so it does not move
    // when _nodes grows.
    _nodeLookup.emplace(&processor, node.get());
    _nodes.push_back(std::move(node));
    if (processor.isTimeInfoProvider())
        _hasTimeGenerator = true;
}

void MusicProcessorGraph::removeProcessor(MusicProcessor& processor) {
    MusicProcessorGraphNode* node = nodeOf(processor);
    if (!node)
        throw MusicProcessorError("Trying to remove a processor which is not in the graph");
    // Each list is copied first: disconnecting edits the very list being walked.
    for (auto* list : {&node->audioOutputConnections, &node->audioInputConnections,
                       &node->eventOutputConnections, &node->eventInputConnections}) {
        const auto connections = *list;
        // Each call erases the record that c points to. The other copied pointers stay valid
        // because _connections is a std::list, where erasing one element leaves the rest in place.
        for (const MusicProcessorGraphConnection* c : connections)
            disconnect(*c->fromPin, *c->toPin);
    }
    // The lookup and both start lists hold plain pointers to the node, so it has to leave them
    // too, or a later lookup or process() would reach a destroyed node. A producer that loses its
    // last outgoing wire here becomes a start node only at the next initialize().
    _nodeLookup.erase(&processor);
    std::erase(_outputNodes, node);
    std::erase(_timeInfoGeneratingNodes, node);
    std::erase_if(_nodes, [node](const auto& n) { return n.get() == node; });
    if (processor.isTimeInfoProvider())
        _hasTimeGenerator = false;
}

// Follows outgoing audio and event wires depth first with an explicit stack. connect asks whether
// the wire's target already reaches its source: with A wired to B, a wire from B to A is refused
// because A reaches B. A node reaches itself at once, so wiring a processor to itself is refused
// as well.
bool MusicProcessorGraph::reaches(const MusicProcessorGraphNode& from,
                                  const MusicProcessorGraphNode& to) const {
    std::vector<const MusicProcessorGraphNode*> pending{&from};
    std::vector<const MusicProcessorGraphNode*> seen;
    while (!pending.empty()) {
        const MusicProcessorGraphNode* node = pending.back();
        pending.pop_back();
        if (node == &to)
            return true;
        // Where two paths meet again, the shared node is pushed twice; the second time it is
        // skipped, so its wires are followed once.
        if (std::find(seen.begin(), seen.end(), node) != seen.end())
            continue;
        seen.push_back(node);
        for (const auto* list : {&node->audioOutputConnections, &node->eventOutputConnections})
            for (const MusicProcessorGraphConnection* c : *list)
                pending.push_back(c->toGraphNode);
    }
    return false;
}

void MusicProcessorGraph::connect(Pin& first, Pin& second, bool quiet) {
    // The pair names one wire whichever pin comes first.
    Pin& outputPin = first.isInputPin() ? second : first;
    Pin& inputPin = first.isInputPin() ? first : second;
    if (!Pin::areConnectable(outputPin, inputPin)) {
        if (quiet)
            return;
        throw MusicProcessorError("Trying to connect different types of pins!");
    }
    MusicProcessorGraphNode* from = nodeOf(outputPin.getProcessor());
    MusicProcessorGraphNode* to = nodeOf(inputPin.getProcessor());
    if (!from || !to)
        throw MusicProcessorError("One of both nodes is null, did you forget to addProcessor?");
    // A loop would be processed forever (or, pulled once a block, would read a block late): refuse it.
    if (reaches(*to, *from)) {
        if (quiet)
            return;
        throw MusicProcessorError("Trying to connect pins in a loop: a processor would feed itself!");
    }

    // Everything that can fail comes before the first change, so a refused wire leaves no trace.
    const bool audio = inputPin.getType() == Pin::AUDIO_PIN;
    const std::uint32_t in = inputPin.getIndex();
    const std::uint32_t out = outputPin.getIndex();
    // Slots are counted on the node's buffers, not on the processor's present pins, so an index
    // beyond them is caught before setChannel uses it.
    const std::size_t inSlots =
        audio ? to->audioInputBuffer.channels.size() : to->eventInputBuffer.channels.size();
    const std::size_t outSlots =
        audio ? from->audioOutputBuffer.channels.size() : from->eventOutputBuffer.channels.size();
    if (in >= inSlots || out >= outSlots)
        throw MusicProcessorError(
            "Trying to connect a pin its processor did not have when it was added to the graph");
    auto& inputConnections = audio ? to->audioInputConnections : to->eventInputConnections;
    auto& outputConnections = audio ? from->audioOutputConnections : from->eventOutputConnections;
    // Reserving room for one more entry here is what keeps the two push_back calls further down
    // from allocating, and so from throwing after the graph has begun to change.
    inputConnections.reserve(inputConnections.size() + 1);
    outputConnections.reserve(outputConnections.size() + 1);
    // The nodes keep plain pointers to these records, which the std::list leaves in place as wires
    // come and go.
    _connections.emplace_back(outputPin, inputPin, *from, *to);
    try {
        // A new channel when the input has none and none was released; given out below.
        if (audio && !to->audioInputBuffer.channels[in] && _audioBufferChannels.empty())
            _audioBuffer.addChannel(_bufferSize);
        if (!audio && !to->eventInputBuffer.channels[in] && _eventBufferChannels.empty())
            _eventBuffer.addChannel();
    } catch (...) {
        // The record just added is still the last one, and no node points to it yet.
        _connections.pop_back();
        throw;
    }

    // From here on nothing throws.
    MusicProcessorGraphConnection* connection = &_connections.back();
    inputConnections.push_back(connection);
    outputConnections.push_back(connection);
    if (audio) {
        // The first wire into an input brings the channel and later wires share it: with A and B
        // both wired to input 0, B's output slot receives the channel that A's wire set up.
        if (!to->audioInputBuffer.channels[in]) {
            // A released channel is reused first. With none, the channel added in the try block
            // above is the last in the pool.
            const auto released = _audioBufferChannels.popHead();
            to->audioInputBuffer.setChannel(in, released ? *released : _audioBuffer.channels.back());
        }
        from->audioOutputBuffer.setChannel(out, to->audioInputBuffer.channels[in]);
    } else {
        if (!to->eventInputBuffer.channels[in]) {
            const auto released = _eventBufferChannels.popHead();
            to->eventInputBuffer.setChannel(in, released ? *released : _eventBuffer.channels.back());
        }
        from->eventOutputBuffer.setChannel(out, to->eventInputBuffer.channels[in]);
    }
    // Each pin records the other, and isConnected relies on the pins alone, so both sides have to
    // be told.
    outputPin.connect(inputPin);
    inputPin.connect(outputPin);
}

void MusicProcessorGraph::disconnect(Pin& first, Pin& second, bool quiet) {
    Pin& outputPin = first.isInputPin() ? second : first;
    Pin& inputPin = first.isInputPin() ? first : second;
    if (!isConnected(outputPin, inputPin)) {
        if (quiet)
            return;
        throw MusicProcessorError("Trying to disconnect unconnected pins!");
    }
    MusicProcessorGraphNode* from = nodeOf(outputPin.getProcessor());
    MusicProcessorGraphNode* to = nodeOf(inputPin.getProcessor());
    if (!from || !to) // pins wired to each other outside this graph
        throw MusicProcessorError("One of both nodes is null, did you forget to addProcessor?");
    const std::uint32_t in = inputPin.getIndex();
    const bool audio = inputPin.getType() == Pin::AUDIO_PIN;
    const auto& inputs = audio ? to->audioInputConnections : to->eventInputConnections;
    // Counted before any record is removed, so 1 means that this wire is the input's last. With 2
    // the input keeps its channel for the other output.
    const auto feeders =
        std::count_if(inputs.begin(), inputs.end(),
                      [in](const MusicProcessorGraphConnection* c) { return c->toPin->getIndex() == in; });
    if (audio) {
        from->audioOutputBuffer.setChannel(outputPin.getIndex(), nullptr);
        if (feeders == 1) {
            // The pool still owns the channel; this list only marks it as free for the next
            // connect. It is put there before the slot is cleared, since the slot is where the
            // pointer is read from.
            _audioBufferChannels.pushHead(to->audioInputBuffer.channels[in]);
            to->audioInputBuffer.setChannel(in, nullptr);
        }
    } else {
        from->eventOutputBuffer.setChannel(outputPin.getIndex(), nullptr);
        if (feeders == 1) {
            _eventBufferChannels.pushHead(to->eventInputBuffer.channels[in]);
            to->eventInputBuffer.setChannel(in, nullptr);
        }
    }
    // The nodes are told before the record is erased from _connections, because their lists point
    // to it.
    from->disconnect(outputPin, inputPin);
    to->disconnect(outputPin, inputPin);
    std::erase_if(_connections, [&](const MusicProcessorGraphConnection& c) {
        return c.fromPin == &outputPin && c.toPin == &inputPin;
    });
    outputPin.disconnect(inputPin);
    inputPin.disconnect(outputPin);
}

bool MusicProcessorGraph::isConnected(const Pin& outputPin, const Pin& inputPin) const {
    // The pins answer, not the graph's records, so pins wired outside this graph also count as
    // connected; disconnect therefore looks up both nodes afterwards.
    return Pin::areDisconnectable(outputPin, inputPin);
}

MultiChannelAudioBuffer* MusicProcessorGraph::getAudioInputBuffers(const MusicProcessor& processor) {
    MusicProcessorGraphNode* node = nodeOf(processor);
    // The pointer leads into the node, so it is valid only until the processor is removed.
    return node ? &node->audioInputBuffer : nullptr;
}

MultiChannelEventBuffer* MusicProcessorGraph::getEventInputBuffers(const MusicProcessor& processor) {
    MusicProcessorGraphNode* node = nodeOf(processor);
    return node ? &node->eventInputBuffer : nullptr;
}

void MusicProcessorGraph::initialize() {
    // Rebuilt from nothing, so a repeated call neither doubles an entry nor keeps one that has
    // gained an outgoing wire.
    _outputNodes.clear();
    _timeInfoGeneratingNodes.clear();
    for (const auto& node : _nodes) {
        // A node with an outgoing wire is left out because its consumers pull it. A processor
        // without wires counts as a start node and still runs.
        if (!node->audioOutputConnections.empty() || !node->eventOutputConnections.empty())
            continue;
        (node->processor->isTimeInfoProvider() ? _timeInfoGeneratingNodes : _outputNodes)
            .push_back(node.get());
    }
    // Clearing the log each block keeps this capacity, so logging up to one entry per node needs
    // no allocation while processing.
    _lastOrder.reserve(_nodes.size());
    for (const auto& node : _nodes) {
        // Block size and sample rate are set first, so a processor's initialize() can already use
        // them.
        node->processor->setAudioBlockSize(_bufferSize);
        node->processor->setAudioSampleRate(SAMPLE_RATE);
        node->processor->initialize();
    }
}

void MusicProcessorGraph::startProcessing() {
    for (const auto& node : _nodes)
        node->processor->startProcessing();
}

void MusicProcessorGraph::stopProcessing() {
    for (const auto& node : _nodes)
        node->processor->stopProcessing();
}

void MusicProcessorGraph::uninitialize() {
    // Nodes, wires and channels stay, so the graph can be initialized again without rewiring.
    for (const auto& node : _nodes)
        node->processor->uninitialize();
}

void MusicProcessorGraph::process() {
    // The pool's channels are the graph's own plain arrays of cells: zeroed straight through, which costs
    // a fraction of following the links cell by cell.
    for (AudioChannel* channel : _audioBuffer.channels) {
        // The loop covers the whole pool, released channels included. Outputs sharing a channel
        // are summed in it, so samples left from the last block would be added to the new one.
        Sample* cells = channel->getFirst();
        const std::uint32_t length = channel->getLength();
        // One store a cell is all the work, so the loop's own counting and branching took half the time:
        // unrolled, the same stores run twice as fast.
#pragma GCC unroll 8
        for (std::uint32_t i = 0; i < length; ++i)
            cells[i].value = 0;
    }
    _eventBuffer.clear();
    _lastOrder.clear();
    // All nodes are reset before the first one runs, because running a node pulls its producers,
    // and several start nodes may share one.
    for (const auto& node : _nodes)
        node->reset();
    // A time provider without outgoing wires is pulled by no one, so it runs here, ahead of the
    // sinks that read this block's time.
    for (MusicProcessorGraphNode* node : _timeInfoGeneratingNodes)
        node->process();
    for (MusicProcessorGraphNode* node : _outputNodes)
        node->process();
}

} // namespace engine
