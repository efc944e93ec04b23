/*
 * Checks a batch against a sink that counts its calls: lines are held back until the batch is
 * flushed, then arrive in a single append, and a sink that wants none is never called.
 */
#include "trace/trace_batch.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "trace/trace_sink.h"

namespace skyloom::trace {
namespace {

// Records what it is handed, and says whether it wants lines as told.
class CountingSink final : public TraceSink {
 public:
  explicit CountingSink(bool wants) : wants_(wants) {}
  // Forwards without adding a line break, so the text shows exactly what the batch sent, and both
  // ways in count as appends.
  void AppendLine(std::string_view line) override { AppendLines(line); }
  void AppendLines(std::string_view lines) override {
    text_.append(lines);
    ++appends_;
  }
  [[nodiscard]] bool WantsLines() const override { return wants_; }

  [[nodiscard]] const std::string& Text() const { return text_; }
  [[nodiscard]] int Appends() const { return appends_; }

 private:
  bool wants_;
  std::string text_;
  int appends_ = 0;
};

void WriteSomeLines(TraceBatch& batch) {
  batch.Plain(1536);
  batch.Labelled("Vertex:", std::int64_t{7});
  batch.Text("done");
}

TEST(TraceBatch, HandsItsLinesOverInOrderAtTheFlush) {
  CountingSink sink(true);
  {
    // The inner scope matters: the batch's destructor does the flush that the checks below rely
    // on.
    TraceBatch batch(sink);
    WriteSomeLines(batch);
    EXPECT_EQ(sink.Appends(), 0);
  }
  EXPECT_EQ(sink.Appends(), 1);
  EXPECT_EQ(sink.Text(), "1536\nVertex: 7\ndone\n");
}

TEST(TraceBatch, MakesNoLinesForASinkThatWantsNone) {
  CountingSink sink(false);
  {
    TraceBatch batch(sink);
    WriteSomeLines(batch);
    // Flushes explicitly, and the destructor follows, so both routes must leave the sink alone.
    batch.Flush();
  }
  EXPECT_EQ(sink.Appends(), 0);
  EXPECT_EQ(sink.Text(), "");
}

}  // namespace
}  // namespace skyloom::trace
