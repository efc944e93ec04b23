/*
 * Wraps the system's dynamic loader: opening a file and finding its symbols leave a handle and the
 * text of the first problem, from which the user's message is built. Each opening passes through
 * FileToOpen, where a mutex guards the replacement set for tests.
 */
#include "picture/libraries/shared_library.h"

#include <dlfcn.h>

#include <mutex>
#include <string_view>

namespace skyloom::picture {
namespace {

std::mutex replacement_mutex;
std::string replacement;
std::string replaced_prefix;

bool IsReplaced(const std::string& file_name) {
  const std::size_t slash = file_name.rfind('/');
  const std::string_view name = std::string_view(file_name).substr(slash == std::string::npos ? 0 : slash + 1);
  return !replacement.empty() && name.starts_with(replaced_prefix);
}

// dlerror clears the message it returns, so this is called once, right after a failure. The
// fallback text matters: an empty problem would count as complete.
std::string LoaderError() {
  const char* error = dlerror();
  return error != nullptr ? std::string(error) : std::string("unknown error");
}

}  // namespace

std::string FileToOpen(const std::string& file_name) {
  const std::lock_guard lock(replacement_mutex);
  return IsReplaced(file_name) ? replacement : file_name;
}

SharedLibrary::SharedLibrary(const std::string& file_name) {
  const std::string opened = FileToOpen(file_name);
  // Local, so that the libraries' own symbols never stand in for those of another library.
  handle_ = dlopen(opened.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) problem_ = LoaderError();
}

void* SharedLibrary::Find(const char* name) {
  if (handle_ == nullptr) return nullptr;
  // Drops any older error, so that the text read below belongs to this lookup.
  dlerror();
  void* symbol = dlsym(handle_, name);
  // The first missing function is kept; later ones don't overwrite it.
  if (symbol == nullptr && problem_.empty()) problem_ = LoaderError();
  return symbol;
}

LoadError MissingLibrary(const QString& formats, const QString& library, const SharedLibrary& file) {
  const QString detail = QString::fromLocal8Bit(file.Problem());
  return {LoadFailure::kMissingLibrary,
          file.IsOpen()
              ? QStringLiteral("%1 pictures need a newer %2 than the one installed (%3)").arg(formats, library, detail)
              : QStringLiteral("%1 pictures need %2, which is not installed (%3)").arg(formats, library, detail)};
}

void OpenInsteadForTesting(const std::string& file_name, const std::string& replaced) {
  const std::lock_guard lock(replacement_mutex);
  replacement = file_name;
  replaced_prefix = replaced;
}

}  // namespace skyloom::picture
