/*
 * Checks that a TraceLog gives back appended lines by index and as one text in which each line
 * ends in a line break. The first test fills a plain vector alongside the log and compares the
 * two; the others cover a break inside a line and joining two logs.
 */
#include "mesh/trace_log.h"

#include <string>

#include <gtest/gtest.h>

namespace skyloom::mesh {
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
  for (std::size_t i : {0u, 1u, 63u, 64u, 65u, 127u, 128u, 250000u, 399999u}) EXPECT_EQ(log.Line(i), lines[i]) << i;
  for (std::size_t i = 0; i < lines.size(); i += 997) ASSERT_EQ(log.Line(i), lines[i]) << i;
  std::string joined;
  for (const auto& line : lines) joined += line + "\n";
  EXPECT_EQ(log.JoinedText(), joined);
}

TEST(TraceLog, StoresALineBreakInsideALineAsASpace) {
  TraceLog log;
  log.AppendLine("a\nb");
  log.AppendLine("c");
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
}  // namespace skyloom::mesh
