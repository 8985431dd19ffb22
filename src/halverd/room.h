#pragma once
// The room reverb section: per chunk it turns the two reverb sends into an early pair
// (high-passed, cross-fed, diffused) and a late pair (input diffuser and tank, bass
// shelf, mid/side width), and returns the gain the mixes apply to both pairs.
#include <cstdint>

#include "halverd/absorption.h"
#include "halverd/dattorro.h"
#include "halverd/design_inputs.h"
#include "halverd/early.h"
#include "halverd/one_pole_smoother.h"
#include "halverd/reverb_limits.h"
#include "halverd/rooms.h"
#include "halverd/silence_gate.h"
#include "halverd/sos64.h"

namespace halverd {

// The rows of kRooms, one per "Room Algorithm" value.
struct RoomTable {
  // A room outside the table is a fatal trap.
  static const RoomRow& row(int32_t room);
  // Air pressure in kPa at the row's altitude (101.325 at sea level).
  static float pressureKPa(const RoomRow& row);
};

// Parameter values in their own units, read once per chunk.
struct RoomControls {
  float stereoWidth = 100;  // "Stereo Width" %
  float decay = 100;        // "Reverb Decay" %
  float tail = 0;           // "Room Tail" %
  int32_t room = 3;         // "Room Algorithm"
  float farWidth = 100;     // "Far > Width" %
  float bass = 0;           // "Room Bass" %
};

// The chunk's buffers, each at least frames long. The sends are only read; monoSend and
// tankInput are work space.
struct RoomBuffers {
  const float* sendL;
  const float* sendR;
  float* monoSend;
  float* tankInput;
  float* earlyL;
  float* earlyR;
  float* lateL;
  float* lateR;
};

class RoomReverb {
 public:
  static constexpr float kInputMaxSize = 2.07f;

  // Two direct-form-I histories in lanes 0 and 1 (SosHistory's fields, lane by lane).
  struct SosPair {
    double x1[2], x2[2], y1[2], y2[2];
  };

  // Sizes and clears every engine for chunks of at most maxFrames; the gate starts full,
  // so silence right after a reset is output as zeros at once.
  void reset(double sampleRate, int32_t maxFrames);
  void release();

  // far: the chunk's distance value (at most 6); roomSize: "Room Size" / 100, 0.2..1.5.
  // Writes the four outputs and returns the reverb gain.
  // A chunk whose output is not finite (a stage overflowed) comes out silent and clears
  // every engine, so the reverb recovers rather than ringing NaN until the next reset.
  float process(const RoomBuffers& io, int32_t frames, float far, float roomSize, const RoomControls& c);

  // False below the tank's sample-rate threshold: the late pair is then silent.
  bool lateActive() const { return tank_.active(); }

  // Stereo width E of the chunk, and the gain for width E, bass b and decay G (fractions).
  static float width(const RoomControls& c, float far);
  static float reverbGain(float width, float bass, float decay);
  static float widthGain(float width);
  static float bassGain(float bass);
  static float decayGain(float decay);
  // Send high-pass (corner from 450 Hz at bass -1 to 40 Hz at +1) and late bass shelf
  // (4.92 x bass dB below 170 Hz) for bass as a fraction.
  static float sendHighPassHz(float bass);
  static SosCoefficients sendHighPass(float bass, double sampleRate);
  static SosCoefficients bassShelf(float bass, double sampleRate);
  // What the tank is given for a room (index into RoomTable), its wall absorption bands,
  // decay and tail as fractions and roomSize as in process.
  static TankSettings tankSettings(int32_t room, const BandValues& bands, float decay, float roomSize, float tail);

 private:
  // Clears every engine and silences the chunk's outputs.
  void clearAfterOverflow(const RoomBuffers& io, int32_t frames);

  double sampleRate_ = 0;
  // The designs of the last chunk and what they were made from.
  DesignInputs<1> wallRoom_, bass_;
  BandValues walls_{};
  SosCoefficients highPass_{}, shelf_{};
  DesignInputs<5> tankInputs_;  // room, bass, decay, room size, tail
  TankSettings tankSettings_{};
  float inputGain_ = 0;
  // The gain's bass and decay factors change less often than the width, which the far
  // value moves: each is kept while its own inputs repeat.
  DesignInputs<2> levelInputs_;  // bass, decay
  float bassGain_ = 0, decayGain_ = 0;
  DesignInputs<1> widthInput_;
  float widthGain_ = 0;
  // Two channels' filter histories side by side, lane by lane: the send high-passes'
  // mono and left, then right beside an unused lane; the late shelves' left and right.
  SosPair highPasses_[2]{}, shelves_[1]{};
  OnePoleSmoother crossFeed_, lateWidth_;
  SilenceGate gate_;
  EarlyDiffuser early_;
  DattorroInput input_;
  DattorroTank tank_;
};

}  // namespace halverd
