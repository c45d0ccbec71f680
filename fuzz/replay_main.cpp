// Replays inputs through a fuzz target without libFuzzer, so that the
// committed corpora run as tests on every build (with the project's own
// compiler, in the default and the sanitize presets). Each argument is a
// file, or a folder whose files are each one input. A broken property
// aborts, as under the fuzzer; the input's name is printed first.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// The files of a folder in name order, or the one file named; empty when
// the path names neither.
std::vector<fs::path> inputsAt(const fs::path& path) {
    std::error_code error;
    if (fs::is_regular_file(path, error)) return {path};
    std::vector<fs::path> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(path, error)) {
        if (entry.is_regular_file(error)) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        (void)std::fprintf(stderr, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
        return 2;
    }
    std::size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        for (const fs::path& input : inputsAt(argv[i])) {
            (void)std::fprintf(stderr, "%s\n", input.c_str());
            const std::string bytes = contents(input);
            // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the fuzzer's interface
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                   bytes.size());
            ++replayed;
        }
    }
    // No input at all is a corpus gone missing, not a pass.
    if (replayed == 0) {
        (void)std::fprintf(stderr, "no inputs found\n");
        return 1;
    }
    (void)std::printf("%zu inputs replayed\n", replayed);
    return 0;
}
