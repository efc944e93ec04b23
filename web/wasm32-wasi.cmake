# Builds for WebAssembly with Debian's clang and its wasm32-wasi libc, libc++ and compiler runtime.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(SKYLOOM_WASM_CLANG_VERSION 19 CACHE STRING "The version of Debian's clang-N that builds the page")
set(CMAKE_C_COMPILER clang-${SKYLOOM_WASM_CLANG_VERSION})
set(CMAKE_CXX_COMPILER clang++-${SKYLOOM_WASM_CLANG_VERSION})
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
# The compiler checks link nothing: a module without a main would not link as a program.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# Debian's WebAssembly libc++abi has no exceptions, so neither has anything built here.
set(CMAKE_CXX_FLAGS_INIT "-fno-exceptions")
