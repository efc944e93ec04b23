// What the compiler's lowering of setjmp and longjmp calls (-mllvm -wasm-enable-sjlj): setjmp records
// where it returns, longjmp throws the WebAssembly exception of tag 1 (C's longjmp) with the jump, and
// the catch the compiler puts in setjmp's function asks whether the jump is its own.
#include <setjmp.h>

#include <cstdint>

extern "C" {

void __wasm_setjmp(void* buffer, std::uint32_t label, void* function_call) {
  auto* jump = static_cast<__skyloom_jump*>(buffer);
  jump->function_call = function_call;
  jump->label = label;
}

// The label to land on when the jump is to the setjmp of `function_call`, else 0: the jump goes further up.
std::uint32_t __wasm_setjmp_test(void* buffer, void* function_call) {
  const auto* jump = static_cast<const __skyloom_jump*>(buffer);
  return jump->function_call == function_call ? jump->label : 0;
}

[[noreturn]] void __wasm_longjmp(void* buffer, int value) {
  auto* jump = static_cast<__skyloom_jump*>(buffer);
  jump->thrown.to = jump;
  // setjmp never returns 0 a second time.
  jump->thrown.value = value == 0 ? 1 : value;
  __builtin_wasm_throw(1, &jump->thrown);
}

}
