#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "save/output_folders.h"
#include "save/save_background_file.h"
#include "trace/trace_log.h"
#include "tests/btg/mesh_fixtures.h"

namespace {

enum class FolderSync { kEachSave, kLeftToTheBatch };

// The whole save of a full mesh to a file: encode, open a temporary file beside the target,
// write, flush, commit by link or rename, a new trace each time; with kEachSave the folder's
// leftovers looked for and the folder synced in every save, as the window does, with
// kLeftToTheBatch once for the run, as convert does. The first argument is how many other files
// the folder holds.
void SaveFullMesh(benchmark::State& state, FolderSync sync) {
  const auto store = skyloom::testing::FullMesh();
  QTemporaryDir folder;
  if (!folder.isValid()) {
    state.SkipWithError("no temporary folder");
    return;
  }
  for (int k = 0; k < state.range(0); ++k) {
    QFile other(folder.filePath(QStringLiteral("other-%1.BTG").arg(k)));
    if (!other.open(QIODevice::WriteOnly)) {
      state.SkipWithError("cannot fill the folder");
      return;
    }
  }
  const QString path = folder.filePath(QStringLiteral("full.BTG"));
  skyloom::save::OutputFolders batch;
  for (auto _ : state) {
    skyloom::trace::TraceLog trace;
    if (const auto failure = skyloom::save::SaveBackgroundFile(
            *store, path, trace, {}, sync == FolderSync::kLeftToTheBatch ? &batch : nullptr)) {
      state.SkipWithError(skyloom::save::FailureSentence(*failure).toStdString().c_str());
    }
    benchmark::DoNotOptimize(trace.LineCount());
  }
  if (!batch.SyncAll().empty()) state.SkipWithError("the folder could not be synced");
}

void BM_SaveBackgroundFileFullMesh(benchmark::State& state) { SaveFullMesh(state, FolderSync::kEachSave); }
void BM_SaveBackgroundFileFullMeshInABatch(benchmark::State& state) {
  SaveFullMesh(state, FolderSync::kLeftToTheBatch);
}
BENCHMARK(BM_SaveBackgroundFileFullMesh)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveBackgroundFileFullMeshInABatch)->Arg(0)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
