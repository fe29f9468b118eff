#ifndef EQCHARTS_FUZZ_FUZZ_CHECK_H
#define EQCHARTS_FUZZ_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>

// A broken invariant is a finding: print it and abort, so libFuzzer keeps the input.
#define FUZZ_CHECK(condition, ...)                                                        \
  do {                                                                                    \
    if (!(condition)) {                                                                   \
      std::fprintf(stderr, "%s:%d: check failed: %s: ", __FILE__, __LINE__, #condition); \
      std::fprintf(stderr, __VA_ARGS__);                                                  \
      std::fprintf(stderr, "\n");                                                         \
      std::abort();                                                                       \
    }                                                                                     \
  } while (false)

#endif
