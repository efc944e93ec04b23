#include "picture/libraries/de265_library.h"

#include "picture/libraries/shared_library.h"

namespace skyloom::picture {
namespace {

// Every function of the table, looked up in the file.
void ResolveAll(SharedLibrary& file, De265Library& de265) {
#define SKYLOOM_RESOLVE(name) file.Resolve(de265.name, #name);
  SKYLOOM_DE265_FUNCTIONS(SKYLOOM_RESOLVE)
#undef SKYLOOM_RESOLVE
}

// The file under the name the build linked against, and its functions once every one is found.
const LibraryFunctions<De265Library>& Loaded() {
  static const LibraryFunctions<De265Library> loaded(SKYLOOM_LIBDE265_SONAME, ResolveAll);
  return loaded;
}

}  // namespace

const De265Library* LoadDe265Library() { return Loaded().Functions(); }

}  // namespace skyloom::picture
