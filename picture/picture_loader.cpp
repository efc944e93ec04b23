#include "picture/picture_loader.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <exception>
#include <new>
#include <utility>
#include <variant>

#include "picture/limits/decode_limit.h"
#include "picture/pipeline/fit_to_area.h"
#include "picture/format_table.h"
#include "picture/limits/memory_budget.h"
#include "picture/input/picture_bytes.h"

namespace skyloom::picture {
namespace {

LoadResult Failed(LoadError error) { return {Raster(), std::move(error)}; }

// The decoding of one picture; its allocations are held from the budget by the caller's scope.
LoadResult Decode(const PictureBytes& bytes, const LoadOptions& options) {
  const std::span<const unsigned char> data = bytes.Data();
  if (data.empty()) return Failed({LoadFailure::kEmpty, QStringLiteral("The file is empty")});
  // The first format of the table that takes the data decodes it (see format_table.cpp for the order).
  const FormatProbe probe(data);
  const PictureFormat& format = FormatOf(probe);
  DecodeOutcome decoded = format.decode({data, bytes.HeldBytes(), {options.samples, options.fit}});
  // A mapped file cut short reads as zeros past its new end, which a decoder may take for damage or even
  // for pixels: the change is the reason, whatever the decoder said.
  if (auto changed = bytes.Changed()) return Failed(std::move(*changed));
  if (auto* error = std::get_if<LoadError>(&decoded)) return Failed(std::move(*error));
  DecodedPicture& picture = std::get<DecodedPicture>(decoded);
  const PixelSize upright = picture.upright_size;
  return {std::move(picture.area), std::nullopt, QSize(upright.width(), upright.height()), FormatName(format, probe)};
}

// Runs `load` with everything it allocates held from the process's budget until it returns.
template <typename Load>
LoadResult WithinBudget(const Load& load) {
  const BudgetScope budget;
  try {
    return load();
  } catch (const std::bad_alloc&) {
    // An allocation the estimates allowed that the system could not give.
    return Failed(OutOfMemory());
  } catch (const std::exception& error) {
    return Failed({LoadFailure::kDamaged,
                   QStringLiteral("The picture cannot be decoded (%1)").arg(QString::fromLocal8Bit(error.what()))});
  }
}

}  // namespace

LoadResult LoadPicture(const QString& path, const LoadOptions& options) {
  if (QFileInfo(path).isDir())
    return Failed({LoadFailure::kFolder, QStringLiteral("It is a folder, not a picture file")});
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return Failed({LoadFailure::kCannotRead, file.errorString()});
  return LoadPicture(file, options);
}

LoadResult LoadPicture(QIODevice& device, const LoadOptions& options) {
  return WithinBudget([&device, &options] {
    PictureBytes bytes;
    if (auto error = bytes.Read(device, DecodeMemoryLimit())) return Failed(std::move(*error));
    return Decode(bytes, options);
  });
}

LoadResult LoadPicture(const PictureBytes& bytes, const LoadOptions& options) {
  return WithinBudget([&bytes, &options] { return Decode(bytes, options); });
}

}  // namespace skyloom::picture
