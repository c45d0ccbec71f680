#pragma once

// A broken property ends the run with a message; libFuzzer then keeps the
// input that broke it.

#include <cstdio>
#include <cstdlib>

namespace mvgen::fuzz {

inline void require(bool holds, const char* property) {
    if (holds) return;
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
}

}  // namespace mvgen::fuzz
