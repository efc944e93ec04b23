#pragma once

#include <cstdlib>
#include <utility>

namespace skyloom::trace {

// The core throws only for a broken precondition or for memory the system does not give. Where the
// standard library is built without exceptions (as for WebAssembly), such a fault ends the program
// instead; a caller that keeps its preconditions never sees the difference.
template <typename Exception, typename... Arguments>
[[noreturn]] void Raise(Arguments&&... arguments) {
#if defined(__cpp_exceptions)
  throw Exception(std::forward<Arguments>(arguments)...);
#else
  ((void)arguments, ...);
  std::abort();
#endif
}

}  // namespace skyloom::trace
