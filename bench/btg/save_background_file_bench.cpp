#include <benchmark/benchmark.h>

#include <QString>
#include <QTemporaryDir>

#include "save/save_background_file.h"
#include "trace/trace_log.h"
#include "tests/btg/mesh_fixtures.h"

namespace {

// The whole save of a full mesh to a file: encode, open a temporary file beside the target,
// write, commit by rename; a new trace each time.
void BM_SaveBackgroundFileFullMesh(benchmark::State& state) {
  const auto store = skyloom::testing::FullMesh();
  QTemporaryDir folder;
  if (!folder.isValid()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const QString path = folder.filePath(QStringLiteral("full.BTG"));
  for (auto _ : state) {
    skyloom::trace::TraceLog trace;
    if (const auto failure = skyloom::save::SaveBackgroundFile(*store, path, trace)) {
      state.SkipWithError(skyloom::save::FailureSentence(*failure).toStdString().c_str());
    }
    benchmark::DoNotOptimize(trace.LineCount());
  }
}
BENCHMARK(BM_SaveBackgroundFileFullMesh)->Unit(benchmark::kMicrosecond);

}  // namespace
