#include "cli/convert_command.h"

#include <QFileInfo>
#include <QThread>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "cli/convert_plan.h"
#include "cli/convert_progress.h"
#include "cli/convert_report.h"
#include "cli/file_list.h"
#include "cli/output_safety.h"
#include "cli/picture_conversion.h"
#include "cli/repeating_failure.h"
#include "cli/stop_request.h"
#include "cli/terminal.h"
#include "save/output_file.h"
#include "save/output_folders.h"
#include "trace/trace_log.h"

namespace skyloom::cli {
namespace {

// Writes the lines of `trace` to `path` ("-" for standard output), each ended by a line end.
std::optional<save::Failure> WriteTrace(const trace::TraceLog& trace, const QString& path) {
  const std::string text = trace.JoinedText();
  if (path == QLatin1String(kStandardStream)) return WriteAndFlushStandardOutput(text);
  return save::WriteOutputFile(path, QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

QString ShownOutput(const QString& output) {
  return output == QLatin1String(kStandardStream) ? QStringLiteral("standard output") : output;
}

// "photos/beach.jpg: JPEG 4032 x 3024, 212.4 ms -> out/beach.BTG, 93740 bytes", the format as the
// loader took the content for; told for files, not for standard input.
QString ConvertedLine(const ConvertJob& job, const QString& shown_picture, const ConversionResult& result,
                      double milliseconds) {
  QStringList told;
  if (job.picture != QLatin1String(kStandardStream)) told.append(result.format);
  told.append(result.picture_size.isEmpty()
                  ? QStringLiteral("size not stated")
                  : QStringLiteral("%1 x %2").arg(result.picture_size.width()).arg(result.picture_size.height()));
  told.removeAll(QString());
  return QStringLiteral("%1: %2, %3 ms -> %4, %5 bytes\n")
      .arg(shown_picture, told.join(u' '))
      .arg(milliseconds, 0, 'f', 1)
      .arg(ShownOutput(job.output))
      .arg(result.bytes);
}

// Never more workers than jobs, and never fewer than one: 8 wanted for 3 jobs gives 3, and an
// empty plan still gives 1.
int WorkerCount(const ConvertOptions& options, std::size_t jobs) {
  const int wanted = options.jobs > 0 ? options.jobs : std::max(1, QThread::idealThreadCount());
  return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(wanted), std::max<std::size_t>(jobs, 1)));
}

}  // namespace

ExitStatus RunConvert(const ConvertOptions& options) {
  QStringList listed;
  if (!options.list_path.isEmpty()) {
    auto read = ReadFileList(options.list_path, options.list_separator);
    if (const auto* failure = std::get_if<save::Failure>(&read)) {
      PrintFailure(failure->path, *failure);
      return ExitStatus::kFailed;
    }
    listed = std::get<QStringList>(std::move(read));
  }
  const ConvertPlan plan = PlanConversions(options, listed);
  if (!plan.usage_error.isEmpty()) {
    PrintError(plan.usage_error);
    return ExitStatus::kUsage;
  }
  const bool binary_to_standard_output = std::any_of(plan.jobs.begin(), plan.jobs.end(), [](const ConvertJob& job) {
    return job.output == QLatin1String(kStandardStream);
  });
  std::optional<QString> refusal = OutputOverAnInput(plan, options);
  if (!refusal && binary_to_standard_output) refusal = BinaryOutputToATerminal();
  if (refusal) {
    PrintError(*refusal);
    return ExitStatus::kUsage;
  }

  const StopRequest stop;
  const bool verbose = options.verbosity == Verbosity::kVerbose;
  // With -v the lines of the pictures take the place of the bar, which would be redrawn between them.
  ConvertProgress progress(plan.jobs.size() + plan.failures.size(),
                           StandardErrorIsTerminal() && !verbose ? ProgressBar::kShown : ProgressBar::kHidden,
                           options.verbosity);
  const bool reported = !options.report_path.isEmpty();
  std::vector<ReportEntry> entries;
  for (const PlanFailure& failure : plan.failures) {
    progress.Failed(failure.picture, failure.reason);
    if (reported) entries.push_back({failure.picture, {}, PictureStatus::kFailed, failure.reason, {}, {}});
  }
  const QString left_out_reason = QStringLiteral("Its suffix names no picture format");
  for (const QString& file : plan.left_out) {
    if (verbose) PrintToStandardError(QStringLiteral("%1: left out: its suffix names no picture format\n").arg(file));
    if (reported) entries.push_back({file, {}, PictureStatus::kLeftOut, left_out_reason, {}, {}});
  }
  // Each job's entry is filled by the worker that takes it; those no worker finishes keep this one.
  const std::size_t first_job_entry = entries.size();
  if (reported) {
    for (const ConvertJob& job : plan.jobs) {
      entries.push_back({job.picture, job.output, PictureStatus::kNotConverted,
                         QStringLiteral("The batch stopped before it was converted"), {}, {}});
    }
  }

  // Traces are only asked for with a single picture, so only one worker ever fills them.
  const bool traced = !options.sampling_trace_path.isEmpty() || !options.file_trace_path.isEmpty();
  trace::TraceLog sampling_trace;
  trace::TraceLog file_trace;
  const ConversionTraces traces{options.sampling_trace_path.isEmpty() ? nullptr : &sampling_trace,
                                options.file_trace_path.isEmpty() ? nullptr : &file_trace};

  // Each output folder is synced once, after the last picture, rather than after every output.
  save::OutputFolders output_folders;
  // Set by the first save failure that every other output would repeat: the batch stops there.
  std::atomic<bool> halted{false};
  const OutputPlace place = options.folder.isEmpty() ? OutputPlace::kBesidePictures : OutputPlace::kOneFolder;
  const auto stopping = [&] { return stop.Asked() || halted.load(); };
  std::atomic<std::size_t> next_job{0};
  std::atomic<bool> traced_job_converted{false};
  const auto work = [&] {
    // Each worker allocates its own mesh store and picture area, once. An allocation the system
    // refuses on a worker fails that worker's pictures with a sentence; it must not end the process.
    std::unique_ptr<PictureConverter> converter;
    try {
      converter = std::make_unique<PictureConverter>(options.fit, stopping, options.existing, &output_folders);
    } catch (const std::bad_alloc&) {
    }
    for (std::size_t k = next_job++; k < plan.jobs.size() && !stopping(); k = next_job++) {
      const ConvertJob& job = plan.jobs[k];
      ReportEntry* entry = reported ? &entries[first_job_entry + k] : nullptr;
      const QString shown_picture = ShownPath(job.picture);
      const auto skipped = [&] {
        progress.Skipped(shown_picture, job.output);
        if (entry) {
          *entry = {job.picture, job.output, PictureStatus::kSkipped, job.output + QStringLiteral(" exists"), {}, {}};
        }
      };
      // An output that is there already is not converted at all; one that appears during the
      // conversion is kept by the save itself.
      if (options.existing == ExistingOutput::kKeep && job.output != QLatin1String(kStandardStream) &&
          QFileInfo::exists(job.output)) {
        skipped();
        continue;
      }
      const auto started = std::chrono::steady_clock::now();
      ConversionResult result;
      try {
        if (!converter) throw std::bad_alloc();
        result = converter->Convert(job, shown_picture, traced ? traces : ConversionTraces{});
      } catch (const std::bad_alloc&) {
        result = {ConversionEnd::kFailed,
                  save::Failure{save::Action::kLoad, job.picture,
                                QStringLiteral("There is not enough memory to convert it")},
                  {}, 0, {}};
      }
      const double milliseconds =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
      switch (result.end) {
        case ConversionEnd::kConverted:
          progress.Succeeded();
          if (traced) traced_job_converted = true;
          if (entry) *entry = {job.picture, job.output, PictureStatus::kConverted, {}, result.bytes, milliseconds};
          if (verbose) PrintToStandardError(ConvertedLine(job, shown_picture, result, milliseconds));
          break;
        case ConversionEnd::kFailed: {
          QString reason = save::FailureAfterSubject(shown_picture, *result.failure);
          if (plan.jobs.size() > 1 && FailureRepeats(*result.failure, place)) {
            // Only the first of them is told; the pictures of the others count as not converted.
            bool first = false;
            if (!halted.compare_exchange_strong(first, true)) break;
            reason += QStringLiteral("; stopping, as every other output would fail the same way");
          }
          progress.Failed(shown_picture, reason);
          if (entry) *entry = {job.picture, job.output, PictureStatus::kFailed, reason, {}, milliseconds};
          break;
        }
        case ConversionEnd::kKeptExisting:
          skipped();
          break;
        case ConversionEnd::kAbandoned:
          break;
      }
    }
  };
  const int workers = WorkerCount(options, plan.jobs.size());
  if (workers == 1 || plan.jobs.size() <= 1) {
    work();
  } else {
    std::vector<std::jthread> threads;
    threads.reserve(static_cast<std::size_t>(workers));
    for (int k = 0; k < workers; ++k) threads.emplace_back(work);
  }
  // Before any output is reported converted: until its folder is synced, a power cut can take it back.
  bool folders_synced = true;
  for (const save::Failure& failure : output_folders.SyncAll()) {
    progress.Error(save::FailureSentence(failure));
    folders_synced = false;
  }

  bool written = true;
  if (traced_job_converted) {
    for (const auto& [trace, path] : {std::pair{&sampling_trace, options.sampling_trace_path},
                                      std::pair{&file_trace, options.file_trace_path}}) {
      if (path.isEmpty()) continue;
      if (auto failure = WriteTrace(*trace, path)) {
        progress.Error(save::FailureSentence(*failure));
        written = false;
      }
    }
  }
  if (reported) {
    if (auto failure = WriteReport(options.report_path, entries)) {
      progress.Error(save::FailureSentence(*failure));
      written = false;
    }
  }
  const auto tell_left_out = [&] {
    if (plan.left_out.isEmpty() || options.verbosity == Verbosity::kQuiet) return;
    PrintToStandardError(QStringLiteral("Left out %1 without a picture's suffix%2\n")
                             .arg(plan.left_out.size() == 1 ? QStringLiteral("1 file")
                                                            : QStringLiteral("%1 files").arg(plan.left_out.size()),
                                  verbose ? QString() : QStringLiteral(" (-v names them)")));
  };
  if (stop.Asked()) {
    progress.Stopped();
    tell_left_out();
    return stop.Signal() == SIGTERM ? ExitStatus::kTerminated : ExitStatus::kInterrupted;
  }
  if (halted) {
    progress.Stopped();
    tell_left_out();
    return ExitStatus::kFailed;
  }
  progress.Finish();
  tell_left_out();
  return progress.FailedCount() == 0 && written && folders_synced ? ExitStatus::kSuccess : ExitStatus::kFailed;
}

}  // namespace skyloom::cli
