// What a worker of a sharded batch pays before its first picture: reading a --files-from list of
// 100 000 paths and keeping its share of them; and what --report adds for each picture.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <malloc.h>
#include <sys/resource.h>

#include <cstdint>
#include <vector>

#include "cli/convert_plan.h"
#include "cli/convert_report.h"
#include "cli/file_list.h"
#include "cli/options.h"
#include "cli/output_safety.h"
#include "cli/shard.h"

namespace skyloom::bench {
namespace {

constexpr int kListedPaths = 100000;

// A camera's folders: photos/2019/03/IMG_012345.jpg, 100 pictures a folder. The files are made
// (empty), so that planning looks each one up as it would in a real batch.
class ListedPictures {
 public:
  ListedPictures() {
    for (int k = 0; k < kListedPaths && valid_; ++k) {
      const QString folder =
          QStringLiteral("photos/%1/%2").arg(2000 + k / 10000).arg(k / 100 % 100, 2, 10, QLatin1Char('0'));
      if (k % 100 == 0) valid_ = QDir(root_.path()).mkpath(folder);
      const QString path = QStringLiteral("%1/IMG_%2.jpg").arg(folder).arg(k, 6, 10, QLatin1Char('0'));
      QFile file(root_.filePath(path));
      valid_ = valid_ && file.open(QIODevice::WriteOnly);
      list_ += QFile::encodeName(path) + '\0';
    }
    QFile list(ListPath());
    valid_ = valid_ && list.open(QIODevice::WriteOnly) && list.write(list_) == list_.size() && list.flush();
    // Planning resolves relative paths against the current folder, as the tool does where it runs.
    valid_ = valid_ && QDir::setCurrent(root_.path());
  }

  [[nodiscard]] bool Valid() const { return valid_; }
  [[nodiscard]] QString ListPath() const { return root_.filePath(QStringLiteral("list")); }
  [[nodiscard]] const QByteArray& Text() const { return list_; }

 private:
  QTemporaryDir root_;
  QByteArray list_;
  bool valid_ = root_.isValid();
};

const ListedPictures& Pictures() {
  static const ListedPictures pictures;
  return pictures;
}

std::int64_t PeakResidentKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Splitting the list's text alone.
void BM_SplitListOf100000Paths(benchmark::State& state) {
  const QByteArray& text = Pictures().Text();
  for (auto _ : state) benchmark::DoNotOptimize(cli::SplitFileList(text, cli::ListSeparator::kNul));
  state.SetItemsProcessed(state.iterations() * kListedPaths);
}
BENCHMARK(BM_SplitListOf100000Paths)->Unit(benchmark::kMillisecond);

// The share rule alone: one SHA-256 of an output path's text per picture.
void BM_ShareOf100000Keys(benchmark::State& state) {
  std::vector<QString> keys;
  for (int k = 0; k < kListedPaths; ++k) {
    keys.push_back(QStringLiteral("photos/2003/07/IMG_%1.BTG").arg(k, 6, 10, QLatin1Char('0')));
  }
  for (auto _ : state) {
    int mine = 0;
    for (const QString& key : keys) mine += cli::ShareOf(key, 4) == 2 ? 1 : 0;
    benchmark::DoNotOptimize(mine);
  }
  state.SetItemsProcessed(state.iterations() * kListedPaths);
}
BENCHMARK(BM_ShareOf100000Keys)->Unit(benchmark::kMillisecond);

// --files-from LIST -0 -d out, LIST naming the benchmark's pictures.
cli::ConvertOptions ListedIntoOut() {
  cli::ConvertOptions options;
  options.list_path = Pictures().ListPath();
  options.list_separator = cli::ListSeparator::kNul;
  options.folder = QStringLiteral("out");
  return options;
}

// What a worker started with --files-from LIST -0 --shard 2/4 -d out does before converting: the
// list read from the file, every path looked up, outputs named and checked for clashes, the share
// kept, and no output found to be one of the pictures. The counters are the heap that the plan
// holds and the process's peak resident size.
void BM_ReadAndShardListOf100000Paths(benchmark::State& state) {
  if (!Pictures().Valid()) {
    state.SkipWithError("cannot make the pictures and their list");
    return;
  }
  cli::ConvertOptions options = ListedIntoOut();
  options.shard = cli::Shard{static_cast<int>(state.range(0)), 4};
  std::size_t jobs = 0;
  std::size_t held = 0;
  for (auto _ : state) {
    const std::size_t heap_before = mallinfo2().uordblks;
    const auto listed = cli::ReadFileList(options.list_path, options.list_separator);
    const cli::ConvertPlan plan = cli::PlanConversions(options, std::get<QStringList>(listed));
    if (cli::OutputOverAnInput(plan, options)) state.SkipWithError("an output is a picture");
    held = mallinfo2().uordblks - heap_before;
    jobs = plan.jobs.size();
    benchmark::DoNotOptimize(plan);
  }
  state.counters["share_jobs"] = static_cast<double>(jobs);
  state.counters["held_MiB"] = static_cast<double>(held) / (1 << 20);
  state.counters["peak_rss_MiB"] = static_cast<double>(PeakResidentKilobytes()) / 1024;
  state.SetItemsProcessed(state.iterations() * kListedPaths);
}
BENCHMARK(BM_ReadAndShardListOf100000Paths)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same without --shard: the plan holds every job.
void BM_WholeListOf100000Paths(benchmark::State& state) {
  if (!Pictures().Valid()) {
    state.SkipWithError("cannot make the pictures and their list");
    return;
  }
  cli::ConvertOptions options = ListedIntoOut();
  for (auto _ : state) {
    const auto listed = cli::ReadFileList(options.list_path, options.list_separator);
    const cli::ConvertPlan plan = cli::PlanConversions(options, std::get<QStringList>(listed));
    if (cli::OutputOverAnInput(plan, options)) state.SkipWithError("an output is a picture");
  }
  state.counters["peak_rss_MiB"] = static_cast<double>(PeakResidentKilobytes()) / 1024;
  state.SetItemsProcessed(state.iterations() * kListedPaths);
}
BENCHMARK(BM_WholeListOf100000Paths)->Unit(benchmark::kMillisecond)->Iterations(5);

// --report's own work for one picture: its line made, and written with the others at the end.
void BM_ReportOf100000Pictures(benchmark::State& state) {
  QTemporaryDir folder;
  std::vector<cli::ReportEntry> entries;
  for (int k = 0; k < kListedPaths; ++k) {
    entries.push_back({QStringLiteral("photos/2003/07/IMG_%1.jpg").arg(k, 6, 10, QLatin1Char('0')),
                       QStringLiteral("out/photos/2003/07/IMG_%1.BTG").arg(k, 6, 10, QLatin1Char('0')),
                       cli::PictureStatus::kConverted, QString(), 93740, 21.3});
  }
  const QString path = folder.filePath(QStringLiteral("report.jsonl"));
  for (auto _ : state) {
    if (cli::WriteReport(path, entries)) state.SkipWithError("cannot write the report");
  }
  state.SetItemsProcessed(state.iterations() * kListedPaths);
}
BENCHMARK(BM_ReportOf100000Pictures)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace skyloom::bench

BENCHMARK_MAIN();
