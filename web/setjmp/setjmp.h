/* setjmp and longjmp for the page's module, which Debian's wasm32-wasi libc has none of. Built with
   -mllvm -wasm-enable-sjlj, the compiler turns each call of these into the WebAssembly exception that
   longjmp_runtime.cpp throws and the catch that lands in the setjmp's function again. libjpeg leaves a
   decode that fails through them. */
#ifndef SKYLOOM_WEB_SETJMP_H
#define SKYLOOM_WEB_SETJMP_H

#ifdef __cplusplus
extern "C" {
#endif

/* What setjmp records, and what longjmp hands to the catch. */
struct __skyloom_jump {
  void* function_call;  /* the call of the function that called setjmp */
  unsigned int label;   /* where in it setjmp returns */
  struct {
    struct __skyloom_jump* to;
    int value;
  } thrown;
};
typedef struct __skyloom_jump jmp_buf[1];

int setjmp(jmp_buf) __attribute__((returns_twice));
_Noreturn void longjmp(jmp_buf, int);

#ifdef __cplusplus
}
#endif

#endif
