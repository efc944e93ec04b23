/*
 * Feeds long runs of lines to a log while a plain vector keeps the expected ones, then compares
 * count, single lines and joined text. The runs are long so that storage boundaries are crossed;
 * the short tests pin line breaks and the joining of two logs.
 */
#include "trace/trace_log.h"

#include <string>

#include <gtest/gtest.h>

namespace skyloom::trace {
namespace {

TEST(TraceLog, KeepsEveryLineInOrderAcrossCheckpointsAndBlocks) {
  TraceLog log;
  std::vector<std::string> lines;
  // Long enough to fill several storage blocks, with empty and one-space lines among them.
  for (int i = 0; i < 400000; ++i) {
    lines.push_back(i % 7 == 0 ? "" : i % 5 == 0 ? " " : "line " + std::to_string(i));
    log.AppendLine(lines.back());
  }
  ASSERT_EQ(log.LineCount(), lines.size());
  // Picks neighbours on both sides of 64 and 128, where an error of one would show.
  for (std::size_t i : {0u, 1u, 63u, 64u, 65u, 127u, 128u, 250000u, 399999u}) EXPECT_EQ(log.Line(i), lines[i]) << i;
  for (std::size_t i = 0; i < lines.size(); i += 997) ASSERT_EQ(log.Line(i), lines[i]) << i;
  std::string joined;
  for (const auto& line : lines) joined += line + "\n";
  EXPECT_EQ(log.JoinedText(), joined);
}

// Batches of lines mixed with single lines, across group and block boundaries, come back line for
// line: long lines, empty lines and a last line without its '\n' included.
TEST(TraceLog, BatchesAndSingleLinesComeBackLineForLine) {
  TraceLog log;
  std::vector<std::string> lines;
  std::string batch;
  for (int i = 0; i < 300000; ++i) {
    // Each thousandth line has 5000 to 5006 characters, so the long lines vary in length.
    std::string line = i % 1000 == 0 ? std::string(5000 + i % 7, 'x') : i % 11 == 0 ? "" : "value " + std::to_string(i);
    lines.push_back(line);
    // Two lines gather in the batch before each single one. At 0 the batch is still empty, and
    // appending it must add no line.
    if (i % 3 == 0) {
      log.AppendLines(batch);
      batch.clear();
      log.AppendLine(line);
    } else {
      batch += line + "\n";
    }
  }
  log.AppendLines(batch);
  log.AppendLines("last\nwithout a line break");
  lines.push_back("last");
  lines.push_back("without a line break");
  ASSERT_EQ(log.LineCount(), lines.size());
  for (std::size_t i = 0; i < lines.size(); i += 331) ASSERT_EQ(log.Line(i), lines[i]) << i;
  // The sampling above can step over the end, so the last 70 lines are all compared.
  for (std::size_t i = lines.size() - 70; i < lines.size(); ++i) ASSERT_EQ(log.Line(i), lines[i]) << i;
  std::string joined;
  for (const auto& line : lines) joined += line + "\n";
  EXPECT_EQ(log.JoinedText(), joined);

  TraceLog copy;
  copy.AppendLine("first");
  copy.AppendAll(log);
  ASSERT_EQ(copy.LineCount(), lines.size() + 1);
  EXPECT_EQ(copy.Line(1000 + 1), lines[1000]);
  EXPECT_EQ(copy.JoinedText(), "first\n" + joined);
}

TEST(TraceLog, StoresALineBreakInsideALineAsASpace) {
  TraceLog log;
  log.AppendLine("a\nb");
  log.AppendLine("c");
  // The embedded break must not raise the count, or later line numbers would shift.
  ASSERT_EQ(log.LineCount(), 2u);
  EXPECT_EQ(log.Line(0), "a b");
  EXPECT_EQ(log.Line(1), "c");
}

TEST(TraceLog, AppendAllKeepsBothInOrder) {
  TraceLog first, second;
  first.AppendLine("1");
  second.AppendLine("2");
  second.AppendLine("3");
  first.AppendAll(second);
  EXPECT_EQ(first.JoinedText(), "1\n2\n3\n");
}

}  // namespace
}  // namespace skyloom::trace
