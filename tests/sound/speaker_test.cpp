#include "pc/sound/speaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace qmx::pc {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using Clock = Speaker::Clock;

constexpr int kPerMs = kSampleRate / 1000;

// A host's clock that the test moves by hand.
struct FakeClock {
  Clock::time_point now = Clock::time_point(std::chrono::hours(1));
  // The sample slot of the listener's time line that now falls in.
  size_t slot() const {
    return static_cast<size_t>((now - Clock::time_point(std::chrono::hours(1))) * kSampleRate /
                               std::chrono::seconds(1));
  }
};

// An audio device that plays its queue at exactly the clock's pace, and
// records what the listener hears on a time line of sample slots from the
// clock's start: zero where nothing played.
class FakeOutput : public SoundOutput {
 public:
  explicit FakeOutput(const FakeClock* clock) : clock_(clock) {}

  int64_t queuedSamples() override {
    return std::max<int64_t>(0, static_cast<int64_t>(end_) - static_cast<int64_t>(clock_->slot()));
  }
  void play(const int16_t* samples, size_t count) override {
    end_ = std::max(end_, clock_->slot());
    if (heard.size() < end_ + count) heard.resize(end_ + count, 0);
    std::copy(samples, samples + count, heard.begin() + static_cast<long>(end_));
    end_ += count;
    ++blocks;
  }
  void rest() override { ++rests; }

  std::vector<int16_t> heard;
  int blocks = 0;
  int rests = 0;

 private:
  const FakeClock* clock_;
  size_t end_ = 0;  // the slot after the last sample queued
};

struct Played {
  int hz;
  int ms;
};

// The samples the wave makes for these tones back to back.
std::vector<int16_t> wave(std::initializer_list<Played> tones) {
  SpeakerWave wave;
  std::vector<int16_t> out;
  for (const Played& p : tones) wave.tone(p.hz, p.ms, &out);
  return out;
}

// What the listener heard from slot from, for count slots.
std::vector<int16_t> heard(const FakeOutput& output, size_t from, size_t count) {
  std::vector<int16_t> part(count, 0);
  for (size_t i = 0; i < count && from + i < output.heard.size(); ++i) part[i] = output.heard[from + i];
  return part;
}

// A host as the speaker's header describes it: sleeps what settle answers.
struct Host {
  FakeClock clock;
  FakeOutput* output = nullptr;
  Speaker speaker;

  explicit Host(bool audible = true) : speaker(makeOutput(audible)) {}
  std::unique_ptr<SoundOutput> makeOutput(bool audible) {
    if (!audible) return nullptr;
    auto made = std::make_unique<FakeOutput>(&clock);
    output = made.get();
    return made;
  }
  void tone(int hz, int ms) { speaker.tone(hz, ms, clock.now); }
  void delay(int ms) { speaker.delay(ms, clock.now); }
  // Waits until the program may go on, as a backend does before the
  // player can notice anything; answers the milliseconds slept.
  int settle() {
    int slept = 0;
    while (int left = speaker.settle(clock.now)) {
      clock.now += milliseconds(left);
      slept += left;
    }
    return slept;
  }
  void pass(Clock::duration time) { clock.now += time; }
};

constexpr size_t kLead = Speaker::kLeadMs * kPerMs;

TEST(Speaker, ABurstOfTonesIsPlayedBackToBackAfterTheLead) {
  // The end-of-game sweep: its notes are all made at once, the program then
  // sleeps their time, and the listener hears one unbroken wave that starts
  // a lead after the first note's start in the program.
  Host host;
  std::vector<int16_t> expected;
  SpeakerWave reference;
  for (int hz = 5000; hz >= 200; hz -= 4) {
    host.tone(hz, 1);
    reference.tone(hz, 1, &expected);
  }
  // The first note starts the stream at once; the rest follow in one piece
  // when the program settles.
  EXPECT_EQ(host.output->blocks, 1);
  EXPECT_EQ(host.settle(), 1201);
  EXPECT_EQ(host.output->blocks, 2);
  EXPECT_EQ(heard(*host.output, 0, kLead), std::vector<int16_t>(kLead, 0));
  EXPECT_EQ(heard(*host.output, kLead, expected.size()), expected);
  EXPECT_EQ(host.output->heard.size(), kLead + expected.size());
}

TEST(Speaker, TonesCloseTogetherKeepTheirDistanceAndTheLatencyStays) {
  // A 100 ms beep, the program sleeps it, then after a real pause a second
  // beep while the first is still playing (it is heard a lead late).
  struct Case {
    Clock::duration pause;
    int silenceMs;  // heard between the two
  } cases[] = {
      {microseconds(0), 0},    // straight on: one wave, phase kept
      {microseconds(300), 0},  // less than half a millisecond: straight on
      {milliseconds(3), 3},
      {microseconds(7600), 8},  // on the stream's grid of milliseconds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.silenceMs);
    Host host;
    host.tone(2000, 100);
    EXPECT_EQ(host.settle(), 100);
    host.pass(c.pause);
    host.tone(2000, 100);
    host.settle();
    std::vector<int16_t> expected = c.silenceMs == 0 ? wave({{2000, 200}}) : [&] {
      std::vector<int16_t> both = wave({{2000, 100}});
      both.resize(both.size() + c.silenceMs * kPerMs, 0);
      std::vector<int16_t> second = wave({{2000, 100}});
      both.insert(both.end(), second.begin(), second.end());
      return both;
    }();
    EXPECT_EQ(heard(*host.output, kLead, expected.size()), expected);
    EXPECT_EQ(host.output->heard.size(), kLead + expected.size());
  }
}

TEST(Speaker, TonesAreHeardOnTimeWhileTheProgramWorksOnWithoutSettling) {
  // The program sounds a tone and computes for a while before it next lets
  // the host settle: the tone that starts the stream goes at once, and so
  // does one that finds the stream close to running dry. Tones in a burst,
  // with the stream well ahead, wait for the settle.
  Host host;
  host.tone(1000, 50);
  EXPECT_EQ(host.output->blocks, 1);
  host.pass(milliseconds(52));
  host.tone(100, 50);
  EXPECT_EQ(host.output->blocks, 2);
  host.tone(1000, 50);
  EXPECT_EQ(host.output->blocks, 2);
  host.settle();
  EXPECT_EQ(host.output->blocks, 3);
  std::vector<int16_t> expected(kLead, 0);
  for (const std::vector<int16_t>& part :
       {wave({{1000, 50}}), std::vector<int16_t>(2 * kPerMs, 0), wave({{100, 50}, {1000, 50}})}) {
    expected.insert(expected.end(), part.begin(), part.end());
  }
  EXPECT_EQ(heard(*host.output, 0, expected.size()), expected);
}

TEST(Speaker, ADelayBecomesSilenceOfItsLength) {
  Host host;
  host.tone(1000, 50);
  host.delay(20);
  host.tone(0, 5);  // a tone of 0 Hz is silence that takes its time too
  host.tone(1000, 50);
  EXPECT_EQ(host.settle(), 125);
  std::vector<int16_t> expected = wave({{1000, 50}});
  expected.resize(expected.size() + 25 * kPerMs, 0);
  std::vector<int16_t> second = wave({{1000, 50}});
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(heard(*host.output, kLead, expected.size()), expected);
}

TEST(Speaker, AfterTheOutputRanDryTheNextToneStartsAfreshALeadLater) {
  Host host;
  host.tone(2000, 100);
  host.settle();
  host.pass(milliseconds(500));  // the player thinks; everything has played
  ASSERT_EQ(host.output->queuedSamples(), 0);
  size_t pressed = host.clock.slot();
  host.tone(100, 100);
  host.settle();
  EXPECT_EQ(heard(*host.output, pressed, kLead), std::vector<int16_t>(kLead, 0));
  EXPECT_EQ(heard(*host.output, pressed + kLead, 4800), wave({{100, 100}}));
}

TEST(Speaker, EveryToneIsHeardALeadAfterItsStartInTheProgram) {
  // Wherever a tone starts in the program's time, its first sample is
  // heard a lead later: after a burst, after a pause, after a delay.
  Host host;
  std::vector<std::pair<size_t, int>> starts;  // (program start, hz)
  auto sound = [&](int hz, int ms) {
    starts.push_back({host.clock.slot() + static_cast<size_t>(host.speaker.settle(host.clock.now)) * kPerMs, hz});
    host.tone(hz, ms);
  };
  sound(2000, 100);
  host.settle();
  host.pass(milliseconds(2));
  sound(100, 30);
  host.delay(40);
  sound(2000, 20);
  host.settle();
  host.pass(milliseconds(900));
  sound(100, 100);
  host.settle();
  for (const auto& [start, hz] : starts) {
    SCOPED_TRACE(hz);
    EXPECT_EQ(heard(*host.output, start + kLead - 1, 1)[0], 0);
    EXPECT_EQ(heard(*host.output, start + kLead, 1)[0], kSpeakerAmplitude);
  }
}

TEST(Speaker, TheProgramWaitsForItsTonesAndDelaysWithOrWithoutSound) {
  for (bool audible : {true, false}) {
    SCOPED_TRACE(audible);
    Host host(audible);
    EXPECT_EQ(host.speaker.audible(), audible);
    EXPECT_EQ(host.speaker.settle(host.clock.now), 0);
    host.tone(2000, 100);
    host.pass(milliseconds(30));  // the program works on meanwhile
    host.delay(50);               // starts when the tone ends
    host.tone(100, 0);            // nothing
    EXPECT_EQ(host.speaker.settle(host.clock.now), 120);
    host.pass(microseconds(119500));
    EXPECT_EQ(host.speaker.settle(host.clock.now), 1);  // rounded up: never ends early
    host.pass(milliseconds(5));
    EXPECT_EQ(host.speaker.settle(host.clock.now), 0);
    // Time that passed meanwhile is not owed again.
    host.delay(10);
    EXPECT_EQ(host.speaker.settle(host.clock.now), 10);
  }
}

TEST(Speaker, TheOutputRestsOnceSilentForAWhileAndWakesForTheNextTone) {
  Host host;
  // Nothing sounded yet: at the title the device is let go at once.
  EXPECT_EQ(host.speaker.rest(host.clock.now), -1);
  EXPECT_EQ(host.output->rests, 1);
  EXPECT_EQ(host.speaker.rest(host.clock.now), -1);  // resting: nothing more to ask
  host.tone(2000, 100);
  host.settle();
  // The tone is still heard for a lead: ask again when it ends.
  EXPECT_EQ(host.speaker.rest(host.clock.now), Speaker::kLeadMs + 1);
  host.pass(milliseconds(Speaker::kLeadMs + 1));
  EXPECT_EQ(host.speaker.rest(host.clock.now), Speaker::kRestAfterMs - Speaker::kLeadMs - 1);
  host.pass(milliseconds(Speaker::kRestAfterMs));
  EXPECT_EQ(host.speaker.rest(host.clock.now), -1);
  EXPECT_EQ(host.output->rests, 2);
  EXPECT_EQ(host.output->blocks, 1);
  // The next tone goes to the output at once, a lead after its start.
  host.tone(1000, 10);
  EXPECT_EQ(host.output->blocks, 2);
  EXPECT_GT(host.speaker.rest(host.clock.now), 0);

  Host silent(false);
  EXPECT_EQ(silent.speaker.rest(silent.clock.now), -1);
}

}  // namespace
}  // namespace qmx::pc
