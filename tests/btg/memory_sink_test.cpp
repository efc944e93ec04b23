/*
 * Pins down how MemorySink keeps its position apart from its size: a seek moves only the position,
 * and a write then overwrites, extends or first fills a gap. Contents are compared as hex text.
 */
#include "btg/memory_sink.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/btg/byte_test_support.h"

namespace skyloom::btg {
namespace {

using testing::Bytes;
using testing::Hex;

TEST(MemorySink, FillsAGapLeftBySeekingPastTheEndWithZeros) {
  MemorySink sink(Bytes({0xA5, 0xA5, 0xA5}));
  ASSERT_EQ(sink.Seek(6), SinkStatus::kDone);
  ASSERT_EQ(sink.Write(Bytes({0x01, 0x02})), SinkStatus::kDone);

  EXPECT_EQ(Hex(sink.Bytes()), "A5 A5 A5 00 00 00 01 02");
  EXPECT_EQ(sink.Position(), 8);
}

TEST(MemorySink, OverwritesInPlaceAndGrowsOnlyPastTheEnd) {
  MemorySink sink(Bytes({0xA5, 0xA5, 0xA5, 0xA5}));
  ASSERT_EQ(sink.Seek(1), SinkStatus::kDone);
  ASSERT_EQ(sink.Write(Bytes({0x01})), SinkStatus::kDone);
  ASSERT_EQ(sink.Seek(3), SinkStatus::kDone);
  // The sink holds four bytes, so at position 3 the 0x02 replaces the last one and the 0x03 makes
  // it five.
  ASSERT_EQ(sink.Write(Bytes({0x02, 0x03})), SinkStatus::kDone);

  EXPECT_EQ(Hex(sink.Bytes()), "A5 01 A5 02 03");
}

TEST(MemorySink, RefusesANegativePosition) {
  MemorySink sink;
  EXPECT_EQ(sink.Seek(-1), SinkStatus::kFailed);
  // A refused seek leaves the position where it was, here at the start.
  EXPECT_EQ(sink.Position(), 0);
}

TEST(MemorySink, SeekingAloneDoesNotGrowIt) {
  MemorySink sink;
  ASSERT_EQ(sink.Seek(88), SinkStatus::kDone);
  EXPECT_TRUE(sink.Bytes().empty());
  EXPECT_EQ(sink.Position(), 88);
}

}  // namespace
}  // namespace skyloom::btg
