// engine-xml write clock   prints the XML form of a new Clock
// engine-xml read clock    reads a Clock's XML form from standard input into a new Clock and prints the
//                          Clock's form after the read; a failed read prints its message on stderr.
// "sequencer" and "synth" (a synthesizer without sounds) work the same way.
#include "engine/musicprocessor/MusicProcessor.h"
#include "engine/musicprocessor/SoundList.h"
#include "engine/musicprocessor/processors/Clock.h"
#include "engine/musicprocessor/processors/Sequencer.h"
#include "engine/musicprocessor/processors/SimpleSynth.h"
#include "engine/util/XmlUtils.h"

#include <exception>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>

namespace {

int usage() {
    std::cerr << "usage: engine-xml write clock|sequencer|synth\n"
                 "       engine-xml read clock|sequencer|synth < processor.xml\n";
    return 2;
}

const engine::SoundList NO_SOUNDS;

std::unique_ptr<engine::MusicProcessor> makeProcessor(const std::string& kind) {
    if (kind == "clock") {
        return std::make_unique<engine::Clock>();
    }
    if (kind == "sequencer") {
        return std::make_unique<engine::Sequencer>();
    }
    if (kind == "synth") {
        return std::make_unique<engine::SimpleSynth>(NO_SOUNDS);
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        return usage();
    }
    const std::string command = argv[1];
    std::unique_ptr<engine::MusicProcessor> processor = makeProcessor(argv[2]);
    if (!processor || (command != "write" && command != "read")) {
        return usage();
    }
    try {
        if (command == "read") {
            const std::string document{std::istreambuf_iterator<char>(std::cin),
                                       std::istreambuf_iterator<char>()};
            processor->unserializeFromXML(engine::XmlUtils::parseDocument(document));
        }
        std::cout << engine::XmlUtils::writeDocument(processor->serializeToXML());
    } catch (const std::exception& error) {
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
