#include "save/save_background_file.h"

#include <QByteArrayView>

#include <string>
#include <string_view>
#include <utility>

#include "btg/memory_sink.h"
#include "btg/records.h"
#include "btg/writer.h"

namespace skyloom::save {
namespace {

// The lines of one save, held back until the file is in place, as the text of the lines.
class PendingTrace final : public trace::TraceSink {
 public:
  void AppendLine(std::string_view line) override {
    text_.append(line);
    text_.push_back('\n');
  }
  void AppendLines(std::string_view lines) override {
    text_.append(lines);
    if (!lines.empty() && lines.back() != '\n') text_.push_back('\n');
  }

  void AppendTo(trace::TraceSink& trace) const { trace.AppendLines(text_); }

 private:
  std::string text_;
};

// Encodes the mesh of `store` and hands the bytes to `write`, an output writer returning an
// OutputResult; the save's trace lines reach `file_trace` only once the file is written.
template <typename Write>
OutputResult EncodeAndWrite(const mesh::MeshStore& store, trace::TraceSink& file_trace, Write write) {
  // The file is encoded in memory (93 740 bytes at most for a mesh the program makes) and then
  // written as a whole, so that the file is written in one place for every output.
  btg::MemorySink encoded;
  encoded.Reserve(static_cast<std::size_t>(btg::FileLength(store.VertexCount, store.PolygonCount)));
  PendingTrace save_trace;
  trace::NoTrace no_trace;
  // A memory sink cannot fail.
  (void)btg::WriteBackground(store, encoded,
                             file_trace.WantsLines() ? static_cast<trace::TraceSink&>(save_trace) : no_trace);
  const auto& bytes = encoded.Bytes();
  OutputResult result =
      write(QByteArrayView(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
  if (result.end == OutputEnd::kWritten) save_trace.AppendTo(file_trace);
  return result;
}

}  // namespace

std::optional<Failure> SaveBackgroundFile(const mesh::MeshStore& store, const QString& path,
                                          trace::TraceSink& file_trace, const OutputFaults& faults,
                                          OutputFolders* folders) {
  return EncodeAndWrite(store, file_trace, [&](QByteArrayView bytes) {
           std::optional<Failure> failure = WriteOutputFile(path, bytes, faults, folders);
           return OutputResult{failure ? OutputEnd::kFailed : OutputEnd::kWritten, std::move(failure)};
         })
      .failure;
}

OutputResult SaveNewBackgroundFile(const mesh::MeshStore& store, const QString& path, trace::TraceSink& file_trace,
                                   const OutputFaults& faults, OutputFolders* folders) {
  return EncodeAndWrite(store, file_trace,
                        [&](QByteArrayView bytes) { return WriteNewOutputFile(path, bytes, faults, folders); });
}

}  // namespace skyloom::save
