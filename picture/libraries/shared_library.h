#pragma once

#include <QString>

#include <optional>
#include <string>

#include "picture/load_error.h"

namespace skyloom::picture {

// A shared library opened at run time by the file name it is installed under, for the decoders' libraries:
// most jobs never meet a HEIF, JPEG XL or camera raw file, so those libraries, with the codecs they bring,
// are mapped when a picture first needs them rather than at every start. Once open, a library stays
// loaded until the process ends; nothing it hands out is ever unloaded.
class SharedLibrary {
 public:
  // Opens `file_name` (a SONAME such as "libheif.so.1"), binding every symbol now so that a broken
  // installation shows here and not in the middle of a decode.
  explicit SharedLibrary(const std::string& file_name);
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Whether the file was found and opened, with the libraries it needs.
  [[nodiscard]] bool IsOpen() const { return handle_ != nullptr; }
  // Whether the library opened and every function asked for so far was found in it.
  [[nodiscard]] bool IsComplete() const { return problem_.empty(); }
  // Why not, in the system loader's words (naming the file and what it lacks); empty while it is.
  [[nodiscard]] const std::string& Problem() const { return problem_; }

  // Points `function` at the library's function `name`, with the type its header declares; leaves it null
  // and records the problem when the library has none by that name.
  template <typename Function>
  void Resolve(Function*& function, const char* name) {
    function = reinterpret_cast<Function*>(Find(name));
  }

 private:
  void* Find(const char* name);

  void* handle_ = nullptr;
  std::string problem_;
};

// A library's table of functions, opened from `file_name` when constructed: `Table` is a struct of function
// pointers that `resolve_all(file, table)` fills, a file.Resolve for each. Functions() is the table once
// every function is found, null otherwise, and File() then says why.
template <typename Table>
class LibraryFunctions {
 public:
  template <typename ResolveAll>
  LibraryFunctions(const std::string& file_name, ResolveAll resolve_all) : file_(file_name) {
    Table table{};
    resolve_all(file_, table);
    if (file_.IsComplete()) table_ = table;
  }

  [[nodiscard]] const Table* Functions() const { return table_ ? &*table_ : nullptr; }
  [[nodiscard]] const SharedLibrary& File() const { return file_; }

 private:
  SharedLibrary file_;
  std::optional<Table> table_;
};

// The reason a picture in `formats` cannot load when `file` is not complete, `library` being the name users
// know it by ("libheif"): a file that does not open reads as a library that is not installed, a missing
// function as one too old, each followed by the loader's own words.
[[nodiscard]] LoadError MissingLibrary(const QString& formats, const QString& library, const SharedLibrary& file);

// For tests of a library that is not installed: every SharedLibrary opened after this call, and every
// program of the installation's own started after it (see FileToOpen), whose file name (without its
// folder) starts with `replaced`, or every one when `replaced` is empty, opens `file_name` instead of the
// one it names. Takes effect only for libraries not opened yet.
void OpenInsteadForTesting(const std::string& file_name, const std::string& replaced = {});

// The file to open for `file_name`: itself, or what OpenInsteadForTesting put in its place.
[[nodiscard]] std::string FileToOpen(const std::string& file_name);

}  // namespace skyloom::picture
