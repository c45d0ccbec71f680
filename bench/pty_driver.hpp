#pragma once

// The benchmark's pseudo-terminal driver: starts a program in a terminal of
// 80x24 and sends it keys one at a time, each only once the program has
// taken every byte sent so far and sits blocked in an input wait without a
// timeout (told from /proc/PID/syscall and /proc/PID/io), so that every byte
// it writes is the answer to the keys before it. Also runs a program with
// redirected input and output, timed from fork to reaping.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// MVGEN_BENCH_DUMP=1 shows the bytes each key brought back, on stderr.
extern const bool dumping;
// Where the programs run and the benchmark keeps its files; HOME there too.
extern std::string workDirectory;

double milliseconds(Clock::duration d);
std::string readWholeFile(const std::string& path);
void writeWholeFile(const std::string& path, const std::string& text);
// TERM=xterm, LANG=C, no readline start-up file.
std::vector<std::string> baseEnvironment();
// Bytes as text, with ESC as \e and other control bytes as \xNN.
std::string visible(std::string_view bytes);

struct Terminal {
    pid_t pid = -1;      // the process started in the terminal
    pid_t watched = -1;  // the process whose input waits count
    int master = -1;
    int slave = -1;  // kept open here to look at the input queue
    std::string output;
    bool ended = false;
    int status = 0;
    rusage usage{};
    unsigned long long readBase = 0;   // bytes it had read when it first waited
    unsigned long long writeBase = 0;  // its bytes written that are not in `output`
    unsigned long long sent = 0;       // bytes sent since then
};

// `lineBitsPerSecond`, when not 0, is the speed the terminal tells (as a
// serial line does); a pseudo-terminal tells 38400 unless told otherwise.
Terminal startInTerminal(std::vector<std::string> argv, std::vector<std::string> environment,
                         long lineBitsPerSecond = 0);
// Reads what has arrived; returns how many bytes.
std::size_t drain(Terminal& t);
// Reads what arrives as a line of `bitsPerSecond` hands it on (ten bits a
// byte; time the line stands idle saves nothing) until `done(output)` holds
// or `limit` has passed; whether it held.
bool readAtLinePace(Terminal& t, long bitsPerSecond,
                    const std::function<bool(std::string_view output)>& done,
                    Clock::duration limit);
// Whether the process has ended (and is reaped).
bool reap(Terminal& t);
void sendBytes(Terminal& t, std::string_view bytes);

// Waits until the watched process has read every byte sent and waits for
// more, and its output has arrived; false once the process has ended.
bool settle(Terminal& t);

// Whose input waits count: the program started, or the only child of the
// program started (a tracer's).
enum class Watched { program, tracersChild };
// The first wait of `program`, the executable's path.
void settleStart(Terminal& t, const std::string& program, Watched watched = Watched::program);

// Each byte of `keys` sent on its own, settling after each.
void typeKeys(Terminal& t, std::string_view keys);
// Each answer typed and ended with Enter.
void typeAnswers(Terminal& t, const std::vector<std::string>& answers);
// One key per element, each sent whole; returns the bytes they brought back.
std::size_t sendKeys(Terminal& t, const std::vector<std::string>& keys);
std::vector<std::string> eachCharacter(const std::string& text);
// Ends the process if it still runs and closes the terminal.
void finish(Terminal& t);

// A run with redirected input and output, timed from fork to reaping.
struct PlainRun {
    double wallMs = 0;
    long maxRssKb = 0;
    int status = 0;
    std::string output;
};

enum class Output { discarded, kept };
PlainRun runPlain(std::vector<std::string> argv, const std::string& inputPath,
                  std::vector<std::string> environment, Output output);

}  // namespace bench
