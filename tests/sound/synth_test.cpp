#include "pc/sound/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "sound/measure.h"

namespace qmx::pc {
namespace {

using testing::crossings;
using testing::measuredHz;

constexpr int kA = kSpeakerAmplitude;

// Samples per half period of the timer's frequency for hz.
double halfPeriod(int hz, int rate = kSampleRate) { return rate / timerFrequency(hz) / 2; }

std::vector<int16_t> toneAlone(int hz, int ms, int rate = kSampleRate) {
  std::vector<int16_t> out;
  SpeakerWave(rate).tone(hz, ms, &out);
  return out;
}

// The end-of-game tune: a falling sweep of 1 ms notes, then a rattle.
std::vector<int> fanfareNotes() {
  std::vector<int> notes;
  for (int hz = 5000; hz >= 200; hz -= 4) notes.push_back(hz);
  for (int i = 0; i < 100; ++i) {
    notes.push_back(50);
    notes.push_back(1000);
  }
  return notes;
}

TEST(Synth, FrequenciesAreThoseOfTheTimersWholeDivisors) {
  struct Case {
    int hz;
    int divisor;
  } cases[] = {
      {2000, 597}, {100, 11932},  {5000, 239},  {4996, 239},
      {200, 5966}, {50, 23864},   {1000, 1193}, {18, 65536},  // the timer's slowest, count 0
      {1, 65536},  {10000000, 1}, {0, 0},       {-100, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(timerDivisor(c.hz), c.divisor) << c.hz;
    EXPECT_DOUBLE_EQ(timerFrequency(c.hz), c.divisor ? 1193182.0 / c.divisor : 0.0) << c.hz;
  }
}

TEST(Synth, HandOverBeepAndErrorBuzzAtTheirFrequenciesForExactlyTheirDuration) {
  for (int hz : {2000, 100}) {
    SCOPED_TRACE(hz);
    std::vector<int16_t> beep = toneAlone(hz, 100);
    ASSERT_EQ(beep.size(), 4800u);
    EXPECT_NEAR(measuredHz(beep, kSampleRate), timerFrequency(hz), timerFrequency(hz) * 2e-4);
    // It starts on the high half, swings between the two levels and never
    // beyond, and is heard from its first sample to its last.
    EXPECT_EQ(beep.front(), kA);
    EXPECT_NE(beep.back(), 0);
    for (int16_t s : beep) ASSERT_LE(std::abs(s), kA);
    std::vector<double> at = crossings(beep);
    EXPECT_NEAR(static_cast<double>(at.size()), 0.1 * 2 * timerFrequency(hz), 1.0);
    // Whole half periods sit at full height; only the samples an edge
    // passes through are in between.
    long full = std::count_if(beep.begin(), beep.end(), [](int16_t s) { return std::abs(s) == kA; });
    EXPECT_GE(full, static_cast<long>(beep.size() - at.size()));
  }
}

TEST(Synth, AnEdgeInsideASampleGivesTheMeanOfTheWaveOverIt) {
  // One sample per timer tick, and a divisor of 5: the wave is high for two
  // and a half samples, then low for two and a half. Sampled at points it
  // would be high for 3 and low for 2.
  const int rate = kTimerClockHz;
  const int hz = kTimerClockHz / 5;
  std::vector<int16_t> out = toneAlone(hz, 1, rate);
  ASSERT_GE(out.size(), 10u);
  std::vector<int16_t> first(out.begin(), out.begin() + 10);
  EXPECT_EQ(first, (std::vector<int16_t>{kA, kA, 0, -kA, -kA, kA, kA, 0, -kA, -kA}));
}

TEST(Synth, DurationsAreExactToTheSampleWithoutDrift) {
  struct Case {
    int rate;
    std::vector<int> ms;
  } cases[] = {
      {48000, std::vector<int>(1401, 1)},
      {44100, std::vector<int>(1401, 1)},  // 44.1 samples a millisecond: 44 or 45 each
      {44100, {100, 3, 7, 1, 250, 1, 1, 39}},
      {22050, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SpeakerWave wave(c.rate);
    std::vector<int16_t> out;
    long long totalMs = 0;
    for (size_t i = 0; i < c.ms.size(); ++i) {
      // Tones and silences alike count towards the same total.
      if (i % 3 == 2) {
        wave.silence(c.ms[i], &out);
      } else {
        wave.tone(i % 2 ? 1000 : 3000, c.ms[i], &out);
      }
      totalMs += c.ms[i];
      ASSERT_EQ(static_cast<long long>(out.size()), std::llround(totalMs * c.rate / 1000.0))
          << "rate " << c.rate << ", after " << i + 1 << " calls";
    }
  }
  // Nothing for nothing.
  SpeakerWave wave;
  std::vector<int16_t> out;
  wave.tone(2000, 0, &out);
  wave.tone(2000, -5, &out);
  wave.silence(0, &out);
  EXPECT_TRUE(out.empty());
}

TEST(Synth, ATonePlayedInPiecesIsTheSameAsPlayedWhole) {
  // The phase goes on across the join, so no piece restarts the wave.
  for (int hz : {2000, 100, 4996, 50}) {
    for (int split : {1, 37, 50, 99}) {
      SpeakerWave wave;
      std::vector<int16_t> pieces;
      wave.tone(hz, split, &pieces);
      wave.tone(hz, 100 - split, &pieces);
      EXPECT_EQ(pieces, toneAlone(hz, 100)) << hz << " Hz split at " << split << " ms";
    }
  }
}

TEST(Synth, TheEndOfGameTuneIsOneSweepWithoutGapsOrJumps) {
  const std::vector<int> notes = fanfareNotes();
  ASSERT_EQ(notes.size(), 1401u);
  SpeakerWave wave;
  std::vector<int16_t> tune;
  for (int hz : notes) wave.tone(hz, 1, &tune);
  ASSERT_EQ(tune.size(), 1401u * 48);

  // The wave turns over exactly as often as the notes' frequencies say:
  // a note that restarted the wave, or lost its place at a change of
  // frequency, would add or drop half periods.
  double halfPeriods = 0;
  for (int hz : notes) halfPeriods += 2 * timerFrequency(hz) / 1000;
  std::vector<double> at = crossings(tune);
  EXPECT_NEAR(static_cast<double>(at.size()), halfPeriods, 2.0);

  // Every half period lasts as long as the notes it spans allow: none is
  // cut short at a join, none is held too long.
  const size_t sweep = 1201 * 48;
  for (size_t i = 1; i < at.size(); ++i) {
    if (at[i] >= sweep) break;  // the rattle is measured below
    int first = notes[static_cast<size_t>(at[i - 1]) / 48];
    int last = notes[std::min(static_cast<size_t>(at[i]) / 48, notes.size() - 1)];
    double shortest = halfPeriod(std::max(first, last)), longest = halfPeriod(std::min(first, last));
    ASSERT_GE(at[i] - at[i - 1], shortest - 1) << "half period ending at sample " << at[i];
    ASSERT_LE(at[i] - at[i - 1], longest + 1) << "half period ending at sample " << at[i];
  }
  // The sweep falls: its frequency measured over whole stretches of notes.
  struct Stretch {
    int firstNote, notes;
  } stretches[] = {{0, 20}, {400, 20}, {900, 40}, {1160, 40}};
  for (const Stretch& s : stretches) {
    double mean = 0;
    for (int k = s.firstNote; k < s.firstNote + s.notes; ++k) mean += timerFrequency(notes[k]) / s.notes;
    EXPECT_NEAR(measuredHz(tune, kSampleRate, s.firstNote * 48u, (s.firstNote + s.notes) * 48u), mean, mean * 0.03)
        << "notes from " << s.firstNote;
  }
  // The speaker is never off in the middle of the tune.
  int zeros = 0;
  for (int16_t s : tune) {
    zeros = s == 0 ? zeros + 1 : 0;
    ASSERT_LT(zeros, 2);
  }
}

TEST(Synth, SilenceBetweenTonesAndAFreshStartAfterIt) {
  SpeakerWave wave;
  std::vector<int16_t> out;
  wave.tone(2000, 10, &out);
  wave.silence(3, &out);
  wave.tone(0, 2, &out);  // 0 Hz is silence too
  wave.tone(2000, 10, &out);
  ASSERT_EQ(out.size(), 25u * 48);
  std::vector<int16_t> quiet(out.begin() + 480, out.begin() + 720);
  EXPECT_EQ(quiet, std::vector<int16_t>(240, 0));
  // The tone after the silence starts afresh, as if it were the first.
  std::vector<int16_t> after(out.begin() + 720, out.end());
  EXPECT_EQ(after, toneAlone(2000, 10));
}

}  // namespace
}  // namespace qmx::pc
