/*
 * Joins the parsed command line and a drop file on disk into settings for the console. Both entry
 * points go through readDropFile: loadDropFile fetches a bounded number of bytes, parseDropFile
 * judges them, and a failure becomes one line on standard error and an empty optional.
 * showDropFile prints the values and returns an exit status, while doorSettings folds them into
 * the limits and the terminal choice of an interview.
 */
#include "app/door_settings.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/drop_file.hpp"

namespace mvgen {

namespace {

constexpr std::int64_t msPerSecond = 1000;

struct LoadedDropFile {
    std::string bytes;
    std::string fault;  // why the file cannot be read; empty when it was
};

// The file's bytes, at most one more than any drop file holds. A FIFO or a
// device is refused, not read: nothing waits.
LoadedDropFile loadDropFile(const std::string& path) {
    LoadedDropFile loaded;
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting, so that fstat gets the
    // chance to refuse it; O_NOCTTY keeps a terminal from becoming the controlling one.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        loaded.fault = std::string("cannot open: ") + std::strerror(errno);
        return loaded;
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        loaded.fault = "not a regular file, not a drop file";
    } else {
        char buffer[maxDropFileBytes + 1];
        // The byte beyond the limit is what reveals a file that is too big: at 4097 bytes the loop
        // ends and parseDropFile answers tooLarge, while a file of exactly 4096 is read to its
        // end.
        while (loaded.bytes.size() <= maxDropFileBytes) {
            const ssize_t count = ::read(descriptor, buffer, sizeof buffer - loaded.bytes.size());
            if (count < 0 && errno == EINTR) continue;
            if (count < 0) loaded.fault = std::string("cannot read: ") + std::strerror(errno);
            if (count <= 0) break;
            loaded.bytes.append(buffer, static_cast<std::size_t>(count));
        }
    }
    (void)::close(descriptor);
    return loaded;
}

std::optional<DropFile> readDropFile(const std::string& path) {
    const LoadedDropFile loaded = loadDropFile(path);
    // A fault counts even when some bytes arrived before it, so half a file is not parsed.
    if (!loaded.fault.empty()) {
        (void)std::fprintf(stderr, "mvgen: %s: %s\n", path.c_str(), loaded.fault.c_str());
        return std::nullopt;
    }
    const DropFileReading reading = parseDropFile(loaded.bytes, path);
    if (reading.problem == DropFileProblem::none) return reading.values;
    const std::string line = reading.line > 0 ? ":" + std::to_string(reading.line) : "";
    (void)std::fprintf(stderr, "mvgen: %s%s: %s\n", path.c_str(), line.c_str(),
                       describeDropFileProblem(reading).c_str());
    return std::nullopt;
}

constexpr int unusableStatus = 2;

}  // namespace

int showDropFile(const std::string& path) {
    const std::optional<DropFile> dropFile = readDropFile(path);
    if (!dropFile) return unusableStatus;
    (void)std::printf("format=%s\nnode=%d\nminutes-left=%d\nemulation=%s\n",
                      dropFileFormatName(dropFile->format), dropFile->node, dropFile->minutesLeft,
                      dropFile->emulation == DropFileEmulation::ascii ? "ascii" : "ansi");
    return 0;
}

std::optional<ConsoleSettings> doorSettings(const CommandLine& command) {
    ConsoleSettings settings;
    settings.limits.idleMs = command.idleSeconds * msPerSecond;
    settings.callerCharset = command.charset;
    // Left alone without --call-limit, because 0 is a real length: callLengthMs gives it for a
    // caller with no time left. A negative length is what the comparison below takes for "no limit
    // yet".
    if (command.callSeconds != 0) settings.limits.lengthMs = command.callSeconds * msPerSecond;
    settings.holdAtEnd = command.holdAtEnd;
    if (command.dropFile.empty()) return settings;
    const std::optional<DropFile> dropFile = readDropFile(command.dropFile);
    if (!dropFile) return std::nullopt;
    settings.withoutTerm = dropFile->emulation == DropFileEmulation::ascii
                               ? TerminalWithoutTerm::textOnly
                               : TerminalWithoutTerm::ansiBbs;
    // The board's time for the caller and the door's own limit: the call
    // ends at the earlier.
    const std::int64_t callerMs = callLengthMs(*dropFile);
    // With --call-limit=600 and 30 minutes left, 600000 stays, being less than 1740000; with 5
    // minutes left, 240000 replaces it.
    if (settings.limits.lengthMs < 0 || callerMs < settings.limits.lengthMs)
        settings.limits.lengthMs = callerMs;
    return settings;
}

}  // namespace mvgen
