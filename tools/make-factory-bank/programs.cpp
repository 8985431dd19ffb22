/*
 * Holds the factory programs as compile-time tables: one array of settings for a program that
 * differs from the defaults, and kPrograms, which fixes the names and the bank order.
 * buildFactoryBank starts from the parameters' defaults, applies delaySyncFree, then writes the
 * settings over them in list order, so a parameter listed twice would keep its last amount.
 * Choices are looked up by their text while compiling, so a misspelt label stops the build instead
 * of reaching the bank.
 */
#include "programs.h"

#include <iterator>
#include <string_view>

#include "halverd/factory_bank.h"
#include "halverd/halverd_param.h"
#include "halverd/lfo.h"
#include "halverd/rooms.h"

namespace halverd::bank {

// Not constexpr, and never defined: a value text that names no value does not compile.
int32_t noSuchValueText();

namespace {

// N amounts go into the bank as they stand. V amounts pass through normalizedForValue, which
// treats a non-Bool parameter as an integer one, so V suits switches and enumerations but not
// continuous parameters.
constexpr Setting::Kind N = Setting::kNormalized;
constexpr Setting::Kind V = Setting::kValue;

// A choice's value by its text.
template <size_t Count>
consteval int32_t valueNamed(const char* const (&labels)[Count], std::string_view text) {
  // The value is the position of the text in the label array, so after labels are reordered the
  // tables pick up the new positions at the next build. With duplicate labels the first one wins.
  for (size_t i = 0; i < Count; ++i)
    if (text == labels[i]) return int32_t(i);
  // Reached only when nothing matched. Calling a function that is not constexpr ends constant
  // evaluation, and consteval turns that into a compile error.
  return noSuchValueText();
}
// A plain cast: the enumerator's number must be the one the parameter's integer mapping expects.
constexpr int32_t wave(LFOWave w) { return int32_t(w); }
consteval int32_t tempo(std::string_view text) { return valueNamed(kLFOTempoLabels, text); }

// An explicit 0.0 is not the same as leaving a line out: here it sets kPan to one end of its
// range, while an unlisted parameter takes its default.
constexpr Setting kBackAndForth[] = {
    {kFar, N, 0.459351},            // -10.22
    {kPan, N, 0.0},                 // -90 deg
    {kLfoWave, V, wave(LFOWave::Triangle)},
    {kLfoTempo, V, tempo("128/4")},
    {kLfoFar, N, 0.0},              // -100 %
    {kOutputLevel, N, 0.617485},    // 9.63 dB
    {kRoomSize, N, 0.146429},       // 26.86 %
    {kRoomAlgorithm, V, roomNamed("Wood")},
    {kPredelayMode, V, kPredelayManual},
    {kFeedback, N, 0.499093},       // 3.15 s
};
// By the readings given here, the kLfo amounts in percent run from -100 to 100, so 0.5 is neutral:
// 0.5875 * 200 - 100 = 17.5.
constexpr Setting kBassDucking[] = {
    {kFar, N, 0.771268},            // -0.86
    {kLfoWave, V, wave(LFOWave::Saw)},
    {kLfoFar, N, 0.5875},           // 17.5 %
    {kLfoGain, N, 1.0},             // 100 %
    {kLfoTilt, N, 0.58125},         // 16.25 %
    {kReverbDecay, N, 0.745},             // 220.04 %
    {kRoomSize, N, 0.782143},       // 96.71 %
    {kPredelayMode, V, kPredelayManual},
    {kRoomBass, N, 0.678947},       // 35.79 %
    {kFeedback, N, 0.499093},       // 3.15 s
};
// The room and feedback values are stored in the bank even though kReverbEnable is 0; the writer
// does not skip settings that depend on a switch.
constexpr Setting kKickMoreDynamics[] = {
    {kLfoWave, V, wave(LFOWave::Saw)},
    {kLfoPhase, N, 1.0},            // 180 deg
    {kLfoGain, N, 1.0},             // 100 %
    {kReverbEnable, V, 0},
    {kRoomSize, N, 0.0},            // 20 %
    {kRoomAlgorithm, V, roomNamed("Wood")},
    {kPredelayMode, V, kPredelayManual},
    {kFeedback, N, 0.499093},       // 3.15 s
};
constexpr Setting kKickIllegalReverb[] = {
    {kStereoWidth, N, 0.0},         // 0 %
    {kOutputLevel, N, 0.430498},    // 3.36 dB
    {kReverbLateMix, N, 0.0928571},       // 9.29 %
    {kRoomTail, N, 0.0},            // -100 %
    {kRoomSize, N, 0.491624},       // 53.86 %
    {kRoomAlgorithm, V, roomNamed("Dark")},
    {kPredelayMode, V, kPredelayManual},
    {kRoomBass, N, 0.878947},       // 75.79 %
    {kFeedback, N, 0.499093},       // 3.15 s
};
constexpr Setting kConcreteTunnel[] = {
    {kOutputLevel, N, 0.475019},    // 5.07 dB
    {kReverbLateMix, N, 0.335714},        // 33.57 %
    {kRoomSize, N, 0.635714},       // 72 %
    {kRoomAlgorithm, V, roomNamed("Concrete")},
};
constexpr Setting kReverbSendMountain[] = {
    {kReverbLateMix, N, 1.0},             // 100 %
    {kReverbDecay, N, 1.0},               // 500 %
    {kRoomSize, N, 0.882143},       // 118.29 %
    {kPredelayMode, V, kPredelayManual},
    {kRoomBass, N, 0.336842},       // -32.63 %
};
// kReverbDecay is curved as well: 0.845 reads 303.59 % here, while 1.0 reads 500 % in the table
// above. Take new amounts from the parameter's own mapping, not from interpolation.
constexpr Setting kReverbSendMoria[] = {
    {kReverbLateMix, N, 1.0},             // 100 %
    {kReverbDecay, N, 0.845},             // 303.59 %
    {kRoomSize, N, 1.0},            // 150 %
    {kRoomAlgorithm, V, roomNamed("Cave")},
    {kPredelayMode, V, kPredelayManual},
    {kRoomBass, N, 0.689474},       // 37.89 %
};
constexpr Setting kOnceAtTheChalet[] = {
    {kFar, N, 0.601825},            // -5.95
    {kStereoWidth, N, 0.298246},    // 59.65 %
    {kPan, N, 1.0},                 // 90 deg
    {kOutputLevel, N, 0.528444},    // 6.92 dB
    {kPanLevel, N, 0.494737},       // 98.95 %
    {kReverbLateMix, N, 0.125},           // 12.5 %
    {kRoomSize, N, 0.489286},       // 53.6 %
    {kRoomAlgorithm, V, roomNamed("Wood")},
};
constexpr Setting kDrumsDarkPlate[] = {
    {kOutputLevel, N, 0.488375},    // 5.55 dB
    {kReverbLateMix, N, 0.178571},        // 17.86 %
    {kReverbDecay, N, 0.77},              // 238.48 %
    {kRoomTail, N, 0.6},            // 20 %
    {kRoomSize, N, 0.671429},       // 77.37 %
    {kRoomAlgorithm, V, roomNamed("Dark")},
    {kPredelayMode, V, kPredelayManual},
    {kRoomBass, N, 0.742105},       // 48.42 %
};
constexpr Setting kRandomPan[] = {
    {kLfoWave, V, wave(LFOWave::RandomRaw)},
    {kLfoPan, N, 1.0},              // 100 %
    {kReverbEnable, V, 0},
    {kRoomTail, N, 0.710526},       // 42.11 %
    {kRoomSize, N, 0.425},          // 47.09 %
    {kRoomAlgorithm, V, roomNamed("Dark")},
    {kRoomBass, N, 0.205263},       // -58.95 %
    {kCircuitBendNoPgPg, V, 1},
};
// kTiltFilter follows a straight line in the readings, 12 dB wide and centred on 0.5: (0.548246 -
// 0.5) * 12 = 0.58 dB.
constexpr Setting kRandomMovement[] = {
    {kStereoWidth, N, 0.535088},    // 107.02 %
    {kTiltFilter, N, 0.548246},           // 0.58 dB
    {kLfoWave, V, wave(LFOWave::RandomSmooth)},
    {kLfoTempo, V, tempo("8/4")},
    {kLfoFreq, N, 1.0},             // 10 Hz
    {kLfoPan, N, 0.525},            // 5 %
    {kLfoFar, N, 0.55},             // 10 %
    {kLfoGain, N, 0.45},            // -10 %
    {kLfoTilt, N, 0.55},            // 10 %
    {kRoomSize, N, 0.309481},       // 37.31 %
    {kRoomAlgorithm, V, roomNamed("Wood")},
};
// kLfoPhase spans -180 to 180 degrees by the readings, so 0.25 * 360 - 180 = -90.
constexpr Setting kRollingOnTheFloor[] = {
    {kStereoWidth, N, 0.326754},    // 65.35 %
    {kLfoTempo, V, tempo("64/4")},
    {kLfoPhase, N, 0.25},           // -90 deg
    {kLfoFreq, N, 1.0},             // 10 Hz
    {kLfoPan, N, 0.0},              // -100 %
    {kLfoTilt, N, 0.70625},         // 41.25 %
    {kReverbEnable, V, 0},
};
constexpr Setting kVocalsGoaGate[] = {
    {kStereoWidth, N, 0.416667},    // 83.33 %
    {kTiltFilter, N, 0.346491},           // -1.84 dB
    {kLfoWave, V, wave(LFOWave::Square)},
    {kLfoTempo, V, tempo("1/4")},
    {kLfoFreq, N, 0.0},             // 0.05 Hz
    {kLfoGain, N, 1.0},             // 100 %
    {kPanLevel, N, 0.494737},       // 98.95 %
    {kReverbLateMix, N, 0.321429},        // 32.14 %
    {kReverbDecay, N, 1.0},               // 500 %
    {kRoomTail, N, 0.415789},       // -16.84 %
    {kRoomSize, N, 0.782143},       // 96.71 %
    {kPredelayMode, V, kPredelayEighth},
    {kRoomBass, N, 0.405263},       // -18.95 %
};

// The array is taken by reference so that N_ is deduced from it and settingCount cannot drift from
// the table. The Program keeps a pointer to the array, which therefore needs static storage, as
// the tables above have.
template <int32_t N_>
constexpr Program program(const char* name, const Setting (&settings)[N_], bool delaySyncFree = false) {
  return {name, delaySyncFree, settings, N_};
}
// With a count of 0 the writer's settings loop does not run, so the null pointer is not read.
constexpr Program plain(const char* name) { return {name, false, nullptr, 0}; }

// Programs 14 to 21 are never read by the plug-in; they hold the defaults.
constexpr Program kPrograms[] = {
    {"Default", true, nullptr, 0},
    program("Back And Forth", kBackAndForth),
    program("Bass Ducking", kBassDucking, true),
    program("Kick More Dynamics", kKickMoreDynamics),
    program("Kick Illegal Reverb", kKickIllegalReverb),
    program("Concrete Tunnel", kConcreteTunnel),
    program("Reverb Send Mountain", kReverbSendMountain),
    program("Reverb Send Moria", kReverbSendMoria),
    program("Once At The Chalet", kOnceAtTheChalet),
    program("Drums Dark Plate", kDrumsDarkPlate),
    program("Random Pan", kRandomPan),
    program("Random Movement", kRandomMovement),
    program("Rolling On The Floor", kRollingOnTheFloor),
    program("Vocals Goa Gate", kVocalsGoaGate),
    plain("Vocals Lush Reverb"),
    plain("Bass Walking"),
    plain("Lead To The Moon"),
    plain("Ring Monster"),
    plain("Space Pong"),
    plain("Stranger Delay"),
    plain("Kick To Loop"),
    plain("Prog House Stab"),
};

}  // namespace

// The writer takes the program count from programCount(), so adding or removing a row without
// changing kFactoryProgramCount is stopped here.
static_assert(std::size(kPrograms) == size_t(kFactoryProgramCount), "the plug-in embeds a bank of this many programs");

// Points at static storage: the caller must not free it, and valid indices run from 0 to
// programCount() - 1.
const Program* programs() { return kPrograms; }
int32_t programCount() { return int32_t(std::size(kPrograms)); }

}  // namespace halverd::bank
