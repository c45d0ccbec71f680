#include "console/terminal/line_pace.hpp"

#include <algorithm>

namespace mvgen {

LinePace linePace(long bitsPerSecond) {
    constexpr std::size_t smallest = 256;
    // Ten bits on the line a byte; a quarter of what goes out in a second.
    const auto quarterSecond = static_cast<std::size_t>(std::max(bitsPerSecond, 0L) / 40);
    if (bitsPerSecond > 0 && bitsPerSecond <= fastestPacedBitsPerSecond)
        return {bitsPerSecond, quarterSecond};
    return {0, std::max(smallest, quarterSecond)};
}

}  // namespace mvgen
