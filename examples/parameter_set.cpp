// Writes a parameter set to an XML file and reads it back: three parameters of three kinds (a tempo in
// beats a minute, a metre's numerator, a loop switch), each described by a record that gives its range and
// its initial value; a value outside the range is refused, not clamped. The set read back from the file
// holds the same values.
//
//   parameter_set OUT.xml
//
// Start here to see how processors keep their settings and how the engine's XML form looks.
#include "engine/musicprocessor/parameters/BoolParameter.h"
#include "engine/musicprocessor/parameters/IntegerParameter.h"
#include "engine/musicprocessor/parameters/ParameterSet.h"
#include "engine/musicprocessor/parameters/RealParameter.h"
#include "engine/util/XmlUtils.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

// The records: id, display name, short name, description, short description, unit, real-time flag,
// where it shows (hidden here), initial value, default value, and for numbers the range.
void addParameters(engine::ParameterSet& set) {
    set.createAndAddParameter(std::make_unique<engine::RealParameterProperties>(
        "/tempo/", "Tempo", "Tempo", "Beats a minute", "Beats a minute", "bpm", false,
        engine::IODirection::HIDDEN, 100.0, 100.0, 50.0, 200.0));
    set.createAndAddParameter(std::make_unique<engine::IntegerParameterProperties>(
        "/numerator/", "Numerator", "Num", "Beats a bar", "Beats a bar", "", false,
        engine::IODirection::HIDDEN, 4, 4, 1, 32));
    set.createAndAddParameter(std::make_unique<engine::BoolParameterProperties>(
        "/loop/", "Loop", "Loop", "Play the loop again and again", "Loop", false, engine::IODirection::HIDDEN,
        false, false));
}

void print(const char* title, const engine::ParameterSet& set) {
    std::printf("%s:", title);
    for (std::uint32_t i = 0; i < set.getNumberOfParameters(); ++i) {
        const engine::Parameter& p = set.getParameterByIndex(i);
        std::printf(" %s=%s", p.getProperties().getID().c_str(), p.getValueAsString().c_str());
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: parameter_set OUT.xml\n");
        return 2;
    }
    try {
        engine::ParameterSet set;
        addParameters(set);
        print("initial", set);

        auto& tempo = dynamic_cast<engine::RealParameter&>(*set.getParameter("/tempo/"));
        const bool refused = !tempo.setValue(400); // beyond 200: refused, and the tempo stays 100
        tempo.setValue(72.5);
        dynamic_cast<engine::IntegerParameter&>(*set.getParameter("/numerator/")).setValue(3);
        set.getParameter("/loop/")->setValueFromString("true"); // every kind also takes its value as text
        print("changed", set);

        std::ofstream(argv[1]) << engine::XmlUtils::writeDocument(set.serializeToXML());

        std::ifstream in(argv[1]);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        engine::ParameterSet readBack;
        readBack.unserializeFromXML(engine::XmlUtils::parseDocument(text));
        print("read back", readBack);

        bool same = readBack.getNumberOfParameters() == set.getNumberOfParameters();
        for (std::uint32_t i = 0; same && i < set.getNumberOfParameters(); ++i)
            same = set.getParameterByIndex(i).getValueAsString() ==
                   readBack.getParameterByIndex(i).getValueAsString();
        std::printf("400 bpm %s; %s (%zu bytes of XML)\n", refused ? "refused" : "TAKEN",
                    same ? "the file holds the same values" : "the values read back DIFFER", text.size());
        return same && refused ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "parameter_set: %s\n", e.what());
        return 1;
    }
}
