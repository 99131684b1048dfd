// The frames of online play: every kind goes through its bytes and back, and
// bytes that are not exactly one frame are refused, as they come from the
// network.
#include "net/frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qmx::net {
namespace {

// Frames are built as values or as literal bytes, sent through the encoder and decoder, and
// compared as whole values or by the exact error text. The first two tests handle one frame at a
// time, the last two a stream in which a length goes before each frame and a reader gathers the
// pieces. The helper here cuts each int to its low eight bits, so the tables can mix numbers and
// characters.
std::vector<uint8_t> bytes(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

TEST(Frames, EveryKindComesBackAsItWent) {
  Video page;
  page.first = 0;
  // Two bytes go to a cell, so this is a whole page in one frame.
  page.cells.assign(2 * kPageCells, 0x41);
  // Several values sit at an edge: 1999 is the last cell of the page, -1 has to keep its sign, and
  // one list of seats is empty.
  const std::vector<Frame> frames = {
      Video{1999, {0xDB, 0x1F}},
      page,
      Cursor{-1, 79, 32, 0},
      Mode{7},
      Tone{2000, 100},
      Keyboard{3, true, 17},
      Keyboard{0, false, 0},
      Seats{{{1, "Ann"}, {4, std::string("\x8E\x99", 2)}}},
      Seats{},
      Waiting{},
      End{129, "quelmordanix: the game was saved as HANGUP.QMX\n"},
      Status{R"({"protocol": 1})"},
      Join{"0123456789abcdef0123456789abcdef"},
      Key{0x2D00},
      Break{BreakKind::CtrlBreak},
      SeatKey{2, 0x1C0D},
      SeatBreak{6, BreakKind::CtrlC},
      Hangup{},
  };
  for (const Frame& frame : frames) {
    const std::vector<uint8_t> encoded = encode(frame);
    std::string error;
    const std::optional<Frame> decoded = decode(encoded.data(), encoded.size(), &error);
    // A failed decode has to end the test here, because the next line dereferences the optional.
    ASSERT_TRUE(decoded) << "kind " << static_cast<int>(kindOf(frame)) << ": " << error;
    EXPECT_EQ(*decoded, frame) << "kind " << static_cast<int>(kindOf(frame));
  }
  // The bytes are the documented ones.
  EXPECT_EQ(encode(Video{80, {'A', 0x07}}), bytes({1, 80, 0, 1, 0, 'A', 0x07}));
  // The -1 travels as 16 bits in two's complement, hence FF FF.
  EXPECT_EQ(encode(Keyboard{2, true, -1}), bytes({5, 2, 1, 0xFF, 0xFF}));
  // The status takes four bytes, low byte first (-2 is FE FF FF FF), then come the text's length
  // in two bytes and the text.
  EXPECT_EQ(encode(End{-2, "x"}), bytes({8, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 'x'}));
}

TEST(Frames, BytesThatAreNotExactlyOneFrameAreRefused) {
  // Numbers are low byte first: D0 07 is 2000, one past the last cell, and CF 07 is 1999, where a
  // second cell would run off the page.
  const struct {
    std::vector<uint8_t> bytes;
    const char* why;
  } cases[] = {
      {{}, "an empty frame"},
      {bytes({0}), "no such kind of frame"},
      {bytes({99, 1, 2}), "no such kind of frame"},
      {bytes({1, 0, 0, 1, 0, 'A'}), "a frame cut short"},
      {bytes({4, 1, 0, 1, 0, 9}), "bytes after the frame"},
      {bytes({1, 0xD0, 0x07, 1, 0, 'A', 7}), "cells off the page"},  // first 2000
      {bytes({1, 0xCF, 0x07, 2, 0, 'A', 7, 'B', 7}), "cells off the page"},
      {bytes({1, 0, 0, 0, 0}), "cells off the page"},  // no cell
      {bytes({3, 5}), "no such mode"},
      {bytes({5, 7, 0, 0, 0}), "no such seat"},
      {bytes({5, 0, 1, 0, 0}), "no such seat"},  // the creator has no private screen
      {bytes({5, 1, 2, 0, 0}), "no such seat"},
      {bytes({6, 1, 0, 0}), "no such seat"},
      {bytes({6, 2, 1, 3, 'A', 'n', 'n'}), "a frame cut short"},
      {bytes({8, 0, 0, 0, 0, 5, 0, 'a'}), "a frame cut short"},
      {bytes({33, 2}), "a field out of range"},
      {bytes({34, 9, 0x0D, 0x1C}), "a field out of range"},
      {bytes({35, 1, 3}), "a field out of range"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(decode(c.bytes.data(), c.bytes.size(), &error)) << c.why;
    EXPECT_EQ(error, c.why);
  }
  std::vector<uint8_t> huge(kMaxFrame + 1, 0);
  // A kind of 0 has an error of its own, as the table above shows; here the size is to be the
  // reason.
  huge[0] = 16;
  std::string error;
  EXPECT_FALSE(decode(huge.data(), huge.size(), &error));
  EXPECT_EQ(error, "a frame too large");
}

TEST(Frames, AStreamIsCutIntoFramesHoweverItArrives) {
  const std::vector<Frame> sent = {Tone{440, 5}, Video{0, {'x', 0x1E, 'y', 0x1E}}, Waiting{}, Keyboard{1, false, 3}};
  std::vector<uint8_t> stream;
  for (const Frame& f : sent) appendStreamed(f, &stream);
  // A byte at a time, and all at once.
  for (size_t piece : {size_t{1}, stream.size()}) {
    StreamReader reader;
    std::vector<Frame> got;
    for (size_t at = 0; at < stream.size(); at += piece) {
      // One feed may complete no frame or several, so the reader is emptied after each piece.
      reader.feed(stream.data() + at, std::min(piece, stream.size() - at));
      while (std::optional<Frame> f = reader.next()) got.push_back(*f);
    }
    EXPECT_EQ(got, sent);
    EXPECT_FALSE(reader.broken());
  }
}

TEST(Frames, ABrokenStreamStaysBroken) {
  // The first four bytes are the length, low byte first: 1, 0, 1, 0 is 65537, refused with no
  // frame byte behind it. In the last case the length is right and the frame itself is bad.
  const struct {
    std::vector<uint8_t> bytes;
    const char* why;
  } cases[] = {
      {bytes({0, 0, 0, 0}), "an empty frame"},
      {bytes({1, 0, 1, 0}), "a frame too large"},  // 65537
      {bytes({2, 0, 0, 0, 3, 9}), "no such mode"},
  };
  for (const auto& c : cases) {
    StreamReader reader;
    reader.feed(c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(reader.next());
    // An empty result from next() can also mean that more bytes are needed; broken() tells the two
    // apart.
    EXPECT_TRUE(reader.broken());
    EXPECT_EQ(reader.error(), c.why);
    // Nothing after the break is taken for a frame.
    std::vector<uint8_t> good;
    // This frame is well formed, so only the state kept from the earlier bytes can hold it back.
    appendStreamed(Waiting{}, &good);
    reader.feed(good.data(), good.size());
    EXPECT_FALSE(reader.next());
  }
}

}  // namespace
}  // namespace qmx::net
