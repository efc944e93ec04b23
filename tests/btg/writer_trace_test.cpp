/*
 * Checks the text lines WriteBackground appends to a TraceLog, and what is left in the trace and
 * the sink when a write or seek fails. A successful run traces 12 header lines, 8 per vertex, 4
 * per polygon, one SEEK line and 10 trailer lines. The line indexes and counts expected below
 * follow from those numbers. The fault tests use a FaultySink on the small mesh to show how far
 * the trace had come at each failure.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "btg/memory_sink.h"
#include "btg/writer.h"
#include "trace/trace_log.h"
#include "tests/btg/mesh_fixtures.h"
#include "tests/support/case_name.h"
#include "tests/support/faulty_sink.h"

namespace skyloom::btg {
namespace {

// Copies up to `count` lines from index `first`. It stops at the end of the trace, so a range that
// runs past it gives a shorter list, which then fails the comparison, and does not read out of
// range.
std::vector<std::string> Lines(const trace::TraceLog& trace, std::size_t first = 0, std::size_t count = SIZE_MAX) {
  std::vector<std::string> lines;
  for (std::size_t k = first; k < trace.LineCount() && lines.size() < count; ++k) {
    lines.emplace_back(trace.Line(k));
  }
  return lines;
}

const std::vector<std::string> kTrailerLines = {"light X: 100", "light Y: 100", "light R: 100", "light G: 100",
                                                "light B: 100", "light AL: 100", "Back R: 100", "Back G: 100",
                                                "Back B: 100",  "Back AL: 100"};

// Takes `lines` by value, so the append changes a copy and kTrailerLines can be reused by several
// tests.
std::vector<std::string> Joined(std::vector<std::string> lines, const std::vector<std::string>& more) {
  lines.insert(lines.end(), more.begin(), more.end());
  return lines;
}

TEST(WriteBackground, TracesAnEmptyMeshLineForLine) {
  const mesh::MeshStore store;
  MemorySink sink;
  trace::TraceLog trace;
  ASSERT_TRUE(WriteBackground(store, sink, trace).Complete());

  // The SEEK figure is one more than the offset where the records end, not the trailer's offset.
  // Here the records end at 88, so it reads 89 while the trailer goes to 84; for two vertices and
  // one polygon it is 88 + 80 + 16 + 1 = 185.
  EXPECT_EQ(Lines(trace), Joined({"1536", "0", "0", "635", "475", "0", "0", "0", "255", "0", "200", "200", "SEEK: 89"},
                                 kTrailerLines));
}

// After a label, a negative number puts its minus where the space would be: -1 gives "R:-1" and 4
// gives "R: 4". The header lines are bare numbers without that space.
TEST(WriteBackground, TracesEveryRecordInBothNumberForms) {
  const auto store = testing::SmallMesh();
  MemorySink sink;
  trace::TraceLog trace;
  ASSERT_TRUE(WriteBackground(*store, sink, trace).Complete());

  EXPECT_EQ(Lines(trace),
            Joined({"1536",      "2",      "1",      "635",    "475",     "0",       "0",       "0",
                    "255",       "0",      "200",    "200",    "Vertex: 0", "X: 18",  "Y: 13",   "R:-1",
                    "G: 0",      "B: 200", "AL: 255", "BR: 255", "Vertex: 1", "X: 630", "Y: 468",  "R: 4",
                    "G: 5",      "B: 6",   "AL: 255", "BR: 255", "Poly: 0",   "V0: 1",  "V1: 0",   "V2: 1",
                    "SEEK: 185"},
                   kTrailerLines));
  EXPECT_EQ(sink.Bytes().size(), 236U);
}

// The total is 12 + 1332 * 8 + 2520 * 4 + 1 + 10 = 20759 lines.
TEST(WriteBackground, WritesAFullMeshWithItsWholeTrace) {
  const auto store = testing::FullMesh();
  MemorySink sink;
  trace::TraceLog trace;
  ASSERT_TRUE(WriteBackground(*store, sink, trace).Complete());

  EXPECT_EQ(sink.Bytes().size(), 93740U);
  ASSERT_EQ(trace.LineCount(), 20759U);
  EXPECT_EQ(Lines(trace, 1, 2), (std::vector<std::string>{"1332", "2520"}));
  EXPECT_EQ(Lines(trace, 12, 10),
            (std::vector<std::string>{"Vertex: 0", "X: 0", "Y: 0", "R: 4", "G: 4", "B: 4", "AL: 255", "BR: 255",
                                      "Vertex: 1", "X: 18"}));
  EXPECT_EQ(Lines(trace, 10660, 12),
            (std::vector<std::string>{"Vertex: 1331", "X: 630", "Y: 468", "R: 249", "G: 29", "B: 171", "AL: 255",
                                      "BR: 255", "Poly: 0", "V0: 0", "V1: 1", "V2: 36"}));
  EXPECT_EQ(Lines(trace, 20744, 5), (std::vector<std::string>{"Poly: 2519", "V0: 1295", "V1: 1331", "V2: 1330",
                                                              "SEEK: 93689"}));
  EXPECT_EQ(Lines(trace, 20749), kTrailerLines);
}

TEST(WriteBackground, AppendsToWhatTheTraceAlreadyHolds) {
  const mesh::MeshStore store;
  trace::TraceLog trace;
  trace.AppendLine("earlier line");
  MemorySink first;
  MemorySink second;
  ASSERT_TRUE(WriteBackground(store, first, trace).Complete());
  ASSERT_TRUE(WriteBackground(store, second, trace).Complete());

  ASSERT_EQ(trace.LineCount(), 47U);
  EXPECT_EQ(trace.Line(0), "earlier line");
  EXPECT_EQ(Lines(trace, 1, 23), Lines(trace, 24, 23));
  EXPECT_EQ(first.Bytes(), second.Bytes());
}

struct FaultCase {
  std::string name;
  testing::FaultySink::Faults faults;
  // The offset of the record being written or sought, not of the byte that failed: a cut at byte
  // 170 reports 168, where the polygon starts.
  std::int64_t failed_offset;
  // A record's lines are traced after its write succeeds, so a cut vertex adds none. The SEEK line
  // comes before its seek, so a refused seek to the trailer leaves 12 + 16 + 4 + 1 = 33.
  std::size_t lines_traced;
  // Bytes before the cut stay in the sink. With the trailer seek refused, these are the 184 bytes
  // up to the polygon's end.
  std::size_t bytes_kept;
};
SKYLOOM_PRINT_CASE_BY_NAME(FaultCase)

class WriterFaultTest : public ::testing::TestWithParam<FaultCase> {};

// The small mesh: header 0 to 63, vertices at 88 and 128, the polygon at 168, the trailer at 180.
TEST_P(WriterFaultTest, StopsAtTheFirstFailure) {
  const FaultCase& c = GetParam();
  const auto store = testing::SmallMesh();
  testing::FaultySink sink(c.faults);
  trace::TraceLog trace;

  const WriteResult result = WriteBackground(*store, sink, trace);

  EXPECT_EQ(result.status, WriteStatus::kSinkFailed);
  EXPECT_EQ(result.failed_offset, c.failed_offset);
  EXPECT_EQ(trace.LineCount(), c.lines_traced);
  EXPECT_EQ(sink.Bytes().size(), c.bytes_kept);
  // The writer must not touch the sink again once a call has failed.
  EXPECT_EQ(sink.CallsAfterFailure(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WriterFaultTest,
    ::testing::Values(FaultCase{"NoRoomAtAll", {.fail_at_byte = 0}, 0, 0, 0},
                      FaultCase{"HeaderCut", {.fail_at_byte = 10}, 0, 0, 10},
                      FaultCase{"SeekPastTheHeaderRefused", {.refuse_seek_to = 88}, 88, 12, 64},
                      FaultCase{"FirstVertexCut", {.fail_at_byte = 100}, 88, 12, 100},
                      FaultCase{"SecondVertexCut", {.fail_at_byte = 128}, 128, 20, 128},
                      FaultCase{"PolygonCut", {.fail_at_byte = 170}, 168, 28, 170},
                      FaultCase{"SeekBackToTheTrailerRefused", {.refuse_seek_to = 180}, 180, 33, 184},
                      FaultCase{"LastByteOfTheTrailerCut", {.fail_at_byte = 235}, 180, 33, 235}),
    testing::CaseName());

}  // namespace
}  // namespace skyloom::btg
