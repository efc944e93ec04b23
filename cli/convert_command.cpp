#include "cli/convert_command.h"

#include <QFileInfo>
#include <QThread>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/convert_plan.h"
#include "cli/convert_progress.h"
#include "cli/output_safety.h"
#include "cli/picture_conversion.h"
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

int WorkerCount(const ConvertOptions& options, std::size_t jobs) {
  const int wanted = options.jobs > 0 ? options.jobs : std::max(1, QThread::idealThreadCount());
  return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(wanted), std::max<std::size_t>(jobs, 1)));
}

}  // namespace

ExitStatus RunConvert(const ConvertOptions& options) {
  const ConvertPlan plan = PlanConversions(options);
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
  ConvertProgress progress(plan.jobs.size() + plan.failures.size(),
                           StandardErrorIsTerminal() ? ProgressBar::kShown : ProgressBar::kHidden, options.verbosity);
  for (const PlanFailure& failure : plan.failures) progress.Failed(failure.picture, failure.reason);

  // Traces are only asked for with a single picture, so only one worker ever fills them.
  const bool traced = !options.sampling_trace_path.isEmpty() || !options.file_trace_path.isEmpty();
  trace::TraceLog sampling_trace;
  trace::TraceLog file_trace;
  const ConversionTraces traces{options.sampling_trace_path.isEmpty() ? nullptr : &sampling_trace,
                                options.file_trace_path.isEmpty() ? nullptr : &file_trace};

  // Each output folder is synced once, after the last picture, rather than after every output.
  save::OutputFolders output_folders;
  std::atomic<std::size_t> next_job{0};
  std::atomic<bool> traced_job_converted{false};
  const auto work = [&] {
    // Each worker allocates its own mesh store and picture area, once. An allocation the system
    // refuses on a worker fails that worker's pictures with a sentence; it must not end the process.
    std::unique_ptr<PictureConverter> converter;
    try {
      converter =
          std::make_unique<PictureConverter>(options.fit, [&stop] { return stop.Asked(); }, options.existing,
                                             &output_folders);
    } catch (const std::bad_alloc&) {
    }
    for (std::size_t k = next_job++; k < plan.jobs.size() && !stop.Asked(); k = next_job++) {
      const ConvertJob& job = plan.jobs[k];
      const QString shown_picture = ShownPath(job.picture);
      // An output that is there already is not converted at all; one that appears during the
      // conversion is kept by the save itself.
      if (options.existing == ExistingOutput::kKeep && job.output != QLatin1String(kStandardStream) &&
          QFileInfo::exists(job.output)) {
        progress.Skipped(shown_picture, job.output);
        continue;
      }
      ConversionResult result;
      try {
        if (!converter) throw std::bad_alloc();
        result = converter->Convert(job, shown_picture, traced ? traces : ConversionTraces{});
      } catch (const std::bad_alloc&) {
        result = {ConversionEnd::kFailed,
                  save::Failure{save::Action::kLoad, job.picture,
                                QStringLiteral("There is not enough memory to convert it")}};
      }
      switch (result.end) {
        case ConversionEnd::kConverted:
          progress.Succeeded();
          if (traced) traced_job_converted = true;
          break;
        case ConversionEnd::kFailed:
          progress.Failed(shown_picture, save::FailureAfterSubject(shown_picture, *result.failure));
          break;
        case ConversionEnd::kKeptExisting:
          progress.Skipped(shown_picture, job.output);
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

  bool traces_written = true;
  if (traced_job_converted) {
    for (const auto& [trace, path] : {std::pair{&sampling_trace, options.sampling_trace_path},
                                      std::pair{&file_trace, options.file_trace_path}}) {
      if (path.isEmpty()) continue;
      if (auto failure = WriteTrace(*trace, path)) {
        progress.Error(save::FailureSentence(*failure));
        traces_written = false;
      }
    }
  }
  if (stop.Asked()) {
    progress.Stopped();
    return stop.Signal() == SIGTERM ? ExitStatus::kTerminated : ExitStatus::kInterrupted;
  }
  progress.Finish();
  return progress.FailedCount() == 0 && traces_written && folders_synced ? ExitStatus::kSuccess : ExitStatus::kFailed;
}

}  // namespace skyloom::cli
