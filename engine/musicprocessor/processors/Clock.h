#pragma once

#include "engine/musicprocessor/MusicProcessor.h"
#include "engine/musicprocessor/parameters/BoolParameter.h"
#include "engine/musicprocessor/parameters/IntegerParameter.h"
#include "engine/musicprocessor/parameters/RealParameter.h"

#include <memory>
#include <vector>

namespace engine {

/// The engine's time-info provider: a processor without pins that keeps the musical position in bars and,
/// while its transport runs, advances it by one block's worth every block, wrapping at the loop's end when
/// looping. Each block it publishes a TimeInfo record: tempo, signature, bar length, the position of the
/// block's first frame, the transport, and the position changes inside the block. Everything is controlled
/// through its parameters.
class Clock : public MusicProcessor {
public:
    static inline const ParameterNameMapping P_LOOP_START = createParameterNameMapping("/loop/start/");
    static inline const ParameterNameMapping P_LOOP_END = createParameterNameMapping("/loop/end/");
    static inline const ParameterNameMapping P_LOOPING = createParameterNameMapping("/loop/");
    static inline const ParameterNameMapping P_TEMPO = createParameterNameMapping("/tempo/");
    static inline const ParameterNameMapping P_PLAYING = createParameterNameMapping("/transport/");
    static inline const ParameterNameMapping P_POSITION = createParameterNameMapping("/position/");
    static inline const ParameterNameMapping P_NUMERATOR = createParameterNameMapping("/numerator/");
    static inline const ParameterNameMapping P_DENOMINATOR = createParameterNameMapping("/denominator/");
    static inline const ParameterNameMapping P_NUMERATOR_REFERENCE =
        createParameterNameMapping("/numerator/reference/");
    static inline const ParameterNameMapping P_DENOMINATOR_REFERENCE =
        createParameterNameMapping("/denominator/reference/");

    Clock();

    void process(MultiChannelAudioBuffer& audioInputs, MultiChannelAudioBuffer& audioOutputs,
                 MultiChannelEventBuffer& eventInputs, MultiChannelEventBuffer& eventOutputs) override;

    /// Notes a change of the position, so the next record starts with a position change.
    void onParameterChange(Parameter& parameter) override;

private:
    RealParameter* _tempo;
    BoolParameter* _playing;
    RealParameter* _loopStart;
    RealParameter* _loopEnd;
    BoolParameter* _loop;
    RealParameter* _position;
    IntegerParameter* _numerator;
    IntegerParameter* _denominator;
    IntegerParameter* _numeratorReference;
    IntegerParameter* _denominatorReference;
    bool _positionHasChanged = false;
};

} // namespace engine
