#pragma once

// A broken property ends the run with a message; libFuzzer then keeps the
// input that broke it.

#include <cstdio>
#include <cstdlib>

namespace mvgen::fuzz {

[[noreturn]] inline void broken(const char* property) {
    // The abort is what counts; the message is only a help to whoever reads
    // the log, so a failure to print it changes nothing.
    (void)std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
}

inline void require(bool holds, const char* property) {
    if (!holds) broken(property);
}

}  // namespace mvgen::fuzz
