#pragma once

#include <QString>

namespace skyloom::picture {

enum class LoadFailure {
  kCannotRead,      // the file cannot be opened or read; the reason is the system's
  kFolder,          // the path names a folder
  kEmpty,           // the file holds no bytes
  kNotPicture,      // no reader recognises the content
  kDamaged,         // the content is recognised but cannot be decoded as it stands
  kTruncated,       // the picture data stops before the picture is complete
  kTooLarge,        // decoding would need more than kDecodeMemoryLimit
  kMissingLibrary,  // the format is known, but the library that decodes it is not installed
};

struct LoadError {
  LoadFailure failure;
  // One short sentence without the path, starting with a capital and without a final full stop, so that a
  // caller can show "Cannot load <path>: <reason>".
  QString reason;
};

}  // namespace skyloom::picture
