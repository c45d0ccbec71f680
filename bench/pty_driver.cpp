/*
 * Runs programs on a pseudo-terminal or with plain redirected files, and measures them. On the
 * terminal, startInTerminal forks the program, settleStart waits for its first input wait, and
 * keys are then sent with a settle after each, until finish ends it. Settling does not guess by
 * time alone: it compares byte counters that Linux keeps under /proc with what was sent and
 * received. The Terminal passed along carries the shared state, namely the output so far, the
 * bytes sent and the counter baselines. runPlain stands apart and needs no Terminal.
 */
#include "bench/pty_driver.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

namespace bench {

namespace {

// The result points into the strings' own storage, so `strings` must outlive it and stay
// unchanged. The closing null is what execve takes as the end of the list.
std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    result.reserve(strings.size() + 1);
    for (auto& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

// Running totals since the process started, over all its descriptors and not just the terminal.
// They mean something here only as differences from a baseline.
struct ProcessIo {
    bool present = false;
    unsigned long long read = 0;
    unsigned long long written = 0;
};

// Each line is a name and a number, such as "rchar: 5003". If the file cannot be read the loop
// never runs, and `present` stays false to tell that apart from real zero counts.
ProcessIo processIo(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    ProcessIo io;
    std::string key;
    unsigned long long value = 0;
    while (in >> key >> value) {
        io.present = true;
        if (key == "rchar:") io.read = value;
        if (key == "wchar:") io.written = value;
    }
    return io;
}

// Whether the process sleeps in a wait for input that only input ends:
// read, or poll/select without a timeout.
bool blockedInInputWait(pid_t pid) {
    const std::string base = "/proc/" + std::to_string(pid);
    const std::string stat = readWholeFile(base + "/stat");
    // The state letter follows the parenthesised program name, which may itself hold parentheses,
    // so the last one is searched for: in "42 (a) b) S 1" the state is the S two places after it.
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'S') {
        return false;
    }
    // The line holds the call number in decimal, then six arguments in hexadecimal. A process that
    // is not inside a call shows -1 there, which falls to the default case.
    std::istringstream call(readWholeFile(base + "/syscall"));
    long number = -1;
    if (!(call >> number)) return false;  // "running"
    unsigned long long args[6] = {};
    for (auto& arg : args) {
        std::string word;
        call >> word;
        arg = std::strtoull(word.c_str(), nullptr, 16);
    }
    switch (number) {
    case SYS_read: return args[0] == 0;  // read(0, ...)
#ifdef SYS_poll
    // The timeout is a 32-bit int in a 64-bit register, so -1 may show as 0xffffffff or with the
    // upper half set too. Masking accepts both.
    case SYS_poll: return (args[2] & 0xffffffffULL) == 0xffffffffULL;  // poll(..., -1)
#endif
    case SYS_ppoll: return args[2] == 0;  // ppoll without a timeout
#ifdef SYS_select
    case SYS_select:
#endif
    // The fifth argument points to the timeout; null means wait without end.
    case SYS_pselect6: return args[4] == 0;
    default: return false;
    }
}

// Takes the first pid listed for the main thread's children. With no child yet, or no such file,
// -1 remains and the caller tries again.
pid_t onlyChild(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t child = -1;
    in >> child;
    return child;
}

std::string executableOf(pid_t pid) {
    char path[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    // readlink adds no terminating zero, so the string is built from the returned length. A
    // failure gives an empty string, which matches no program path.
    const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

// Being set is enough, whatever the value.
const bool dumping = std::getenv("MVGEN_BENCH_DUMP") != nullptr;
// Child processes change into this directory, and it also serves as HOME and holds the kept
// output, so it must be set before a program is started.
std::string workDirectory;

double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Reads to the end of the stream without asking for a size first, which matters because files
// under /proc report a size of zero. A file that cannot be opened yields an empty string.
std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeWholeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// This is the complete environment for execve, with nothing inherited from the caller, so results
// do not depend on the user's shell. INPUTRC keeps personal readline settings out.
std::vector<std::string> baseEnvironment() {
    return {"TERM=xterm", "HOME=" + workDirectory, "INPUTRC=/dev/null", "LANG=C",
            "PATH=/usr/bin:/bin"};
}

namespace {

// Only records the speed in the terminal's modes, where a program can look it up; a
// pseudo-terminal does not slow down for it. The pacing itself is done in readAtLinePace. A speed
// outside the table ends the whole benchmark with status 2.
void tellLineSpeed(int terminal, long bitsPerSecond) {
    const std::pair<long, speed_t> speeds[] = {{300, B300},   {1200, B1200},   {2400, B2400},
                                               {9600, B9600}, {19200, B19200}, {38400, B38400}};
    for (const auto& [bits, code] : speeds) {
        if (bits != bitsPerSecond) continue;
        termios modes{};
        tcgetattr(terminal, &modes);
        cfsetospeed(&modes, code);
        cfsetispeed(&modes, code);
        tcsetattr(terminal, TCSANOW, &modes);
        return;
    }
    std::fprintf(stderr, "mvgen-bench: no line speed of %ld bits/s\n", bitsPerSecond);
    std::exit(2);
}

}  // namespace

Terminal startInTerminal(std::vector<std::string> argv, std::vector<std::string> environment,
                         long lineBitsPerSecond) {
    Terminal t;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    if (openpty(&t.master, &t.slave, nullptr, nullptr, &size) != 0) {
        perror("openpty");
        std::exit(2);
    }
    if (lineBitsPerSecond != 0) tellLineSpeed(t.slave, lineBitsPerSecond);
    // The parent keeps both ends: settling asks the slave how much input is still queued.
    // Close-on-exec keeps these two out of the started program, while the copies dup2 makes as 0,
    // 1 and 2 stay open.
    fcntl(t.master, F_SETFD, FD_CLOEXEC);
    fcntl(t.slave, F_SETFD, FD_CLOEXEC);
    // Built before the fork, so the child has only system calls left to make before execve.
    auto args = pointers(argv);
    auto env = pointers(environment);
    t.pid = fork();
    if (t.pid == 0) {
        // A process must lead its session before it can take a controlling terminal, so setsid has
        // to come before the ioctl.
        setsid();
        ioctl(t.slave, TIOCSCTTY, 0);
        dup2(t.slave, 0);
        dup2(t.slave, 1);
        dup2(t.slave, 2);
        if (chdir(workDirectory.c_str()) != 0) _exit(126);
        execve(args[0], args.data(), env.data());
        _exit(127);
    }
    // drain reads until nothing is left and would block forever on an idle terminal without this
    // flag.
    fcntl(t.master, F_SETFL, fcntl(t.master, F_GETFL) | O_NONBLOCK);
    t.watched = t.pid;
    return t;
}

// Appends whatever has arrived to `t.output` and returns how many bytes that was, zero if none. It
// never waits.
std::size_t drain(Terminal& t) {
    std::size_t total = 0;
    char chunk[65536];
    for (;;) {
        const ssize_t got = read(t.master, chunk, sizeof chunk);
        if (got <= 0) break;
        t.output.append(chunk, static_cast<std::size_t>(got));
        total += static_cast<std::size_t>(got);
    }
    return total;
}

// Takes output from the terminal no faster than a serial line would deliver it, until `done`
// accepts the output so far. Returns false on the time limit, a hang-up or a failed read. The
// speed must be above zero.
bool readAtLinePace(Terminal& t, long bitsPerSecond,
                    const std::function<bool(std::string_view output)>& done,
                    Clock::duration limit) {
    // Ten bits per byte: eight of data plus a start and a stop bit. 9600 bits/s is thus 960
    // bytes/s.
    const double bytesPerSecond = static_cast<double>(bitsPerSecond) / 10;
    const auto end = Clock::now() + limit;
    double credit = 0;  // bytes the line could have handed on by now
    auto creditAt = Clock::now();
    while (!done(t.output)) {
        const auto now = Clock::now();
        if (now >= end) return false;
        int waiting = 0;
        if (ioctl(t.master, FIONREAD, &waiting) != 0 || waiting <= 0) {
            // An idle line saves nothing up. If credit kept growing during a pause, the next burst
            // would arrive all at once.
            credit = 0;
            creditAt = now;
            pollfd p{t.master, POLLIN, 0};
            if (poll(&p, 1, 10) > 0 && (p.revents & POLLIN) == 0) return false;  // hung up
            continue;
        }
        // The fraction is carried over: at 960 bytes/s, 2.5 ms give 2.4 bytes, so two are read and
        // 0.4 stays for the next round.
        credit += std::chrono::duration<double>(now - creditAt).count() * bytesPerSecond;
        creditAt = now;
        const auto count =
            std::min(static_cast<std::size_t>(credit), static_cast<std::size_t>(waiting));
        if (count == 0) {
            // Sleeps just until a whole byte is due: at 30 bytes/s with 0.4 in credit, 0.6 / 30 s,
            // or 20 ms.
            std::this_thread::sleep_for(
                std::chrono::duration<double>((1 - credit) / bytesPerSecond));
            continue;
        }
        char chunk[4096];
        const ssize_t got = read(t.master, chunk, std::min(count, sizeof chunk));
        if (got <= 0) return false;
        t.output.append(chunk, static_cast<std::size_t>(got));
        credit -= static_cast<double>(got);
    }
    return true;
}

// Collects the exit status and resource usage without blocking. Once collected, the pid is no
// longer ours to wait for, so `ended` answers later calls.
bool reap(Terminal& t) {
    if (t.ended) return true;
    if (wait4(t.pid, &t.status, WNOHANG, &t.usage) == t.pid) t.ended = true;
    return t.ended;
}

// `t.sent` counts only bytes the terminal accepted, since settle expects the program to read that
// many. On an error other than a full or interrupted write, the rest is dropped.
void sendBytes(Terminal& t, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = write(t.master, bytes.data(), bytes.size());
        if (put > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(put));
            t.sent += static_cast<unsigned long long>(put);
        } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            // A full input queue may mean the program is itself stuck writing output nobody takes.
            // Emptying the master lets it go on and read.
            drain(t);
        }
    }
}

namespace {

void reportUnsettled(const Terminal& t) {
    const ProcessIo io = processIo(t.watched);
    std::fprintf(stderr,
                 "mvgen-bench: process %d did not settle (read %llu of %llu, "
                 "wrote %llu, received %zu)\n",
                 static_cast<int>(t.watched), io.read - t.readBase, t.sent,
                 io.written - t.writeBase, t.output.size());
}

// What an ended process wrote last may still be on its way through the
// terminal.
void drainLast(Terminal& t) {
    const auto end = Clock::now() + std::chrono::milliseconds(50);
    while (Clock::now() < end) {
        pollfd p{t.master, POLLIN, 0};
        if (poll(&p, 1, 5) > 0) drain(t);
    }
}

// Whether the watched process sleeps in an input wait with nothing left in
// its input queue. Its counters, read into `io`, are read on both sides of
// the look at its state: equal, they hold for the moment it was seen.
bool seenWaiting(const Terminal& t, ProcessIo& io) {
    io = processIo(t.watched);
    int queued = 0;
    ioctl(t.slave, FIONREAD, &queued);
    const bool blocked = blockedInInputWait(t.watched);
    const ProcessIo after = processIo(t.watched);
    // Without `present`, two failed reads would compare equal as zeros and pass for a quiet
    // process.
    return io.present && queued == 0 && blocked && after.read == io.read &&
           after.written == io.written;
}

// Whether all it wrote has arrived, or what has not was written elsewhere
// (the form file) and so never arrives here.
bool outputArrived(Terminal& t, const ProcessIo& io, Clock::time_point quietSince) {
    if (t.output.size() >= io.written - t.writeBase) return true;
    if (Clock::now() - quietSince <= std::chrono::milliseconds(30)) return false;
    if (dumping) {
        std::fprintf(stderr, "(%llu bytes written elsewhere)\n",
                     io.written - t.writeBase - t.output.size());
    }
    // Moves the baseline so that the bytes that went elsewhere are not expected again. With 500
    // written, a base of 100 and 300 received, 400 were expected; the base becomes 200 and the two
    // sides agree.
    t.writeBase = io.written - t.output.size();
    return true;
}

}  // namespace

// Waits until the program has read everything sent, its output is in, and it sleeps for more
// input. Returns whether it still runs, so after the ten-second limit a live program gives true as
// well, with a report on stderr.
bool settle(Terminal& t) {
    bool first = t.readBase == 0;
    auto quietSince = Clock::now();
    const auto giveUp = Clock::now() + std::chrono::seconds(10);
    for (;;) {
        if (Clock::now() > giveUp) {
            reportUnsettled(t);
            return !reap(t);
        }
        if (drain(t) > 0) quietSince = Clock::now();
        if (reap(t)) {
            drainLast(t);
            return false;
        }
        ProcessIo io;
        if (seenWaiting(t, io)) {
            if (first) {
                // The first wait fixes the baselines, leaving out what the program read while
                // loading. It must come before any key is sent: keys already read would count in
                // `readBase` and again in `sent`.
                t.readBase = io.read;
                t.writeBase = io.written - t.output.size();
                first = false;
                continue;
            }
            // With a base of 5000 and 3 bytes sent, the read counter must reach 5003. A program
            // asleep below that has yet to wake for its input.
            if (io.read >= t.readBase + t.sent && outputArrived(t, io, quietSince)) return true;
        }
        pollfd p{t.master, POLLIN, 0};
        poll(&p, 1, 0);
        // Sleeps briefly between looks so that the polling takes little processor time from the
        // program, but goes straight on when output is waiting.
        if ((p.revents & POLLIN) == 0) std::this_thread::sleep_for(std::chrono::microseconds(30));
    }
}

// The first wait of a program started in the terminal; under a tracer the
// program is the tracer's child.
void settleStart(Terminal& t, const std::string& program, Watched watched) {
    for (;;) {
        const pid_t candidate = watched == Watched::tracersChild ? onlyChild(t.pid) : t.pid;
        // Between fork and execve a child still shows its parent's executable, so the link tells
        // when the real program has taken over. `program` must be the path as the kernel gives it,
        // with symbolic links resolved.
        if (candidate > 0 && executableOf(candidate) == program) {
            t.watched = candidate;
            break;
        }
        if (reap(t)) return;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    settle(t);
}

// Settles after every single byte, so an escape sequence would be split here; sendKeys sends such
// a key in one piece.
void typeKeys(Terminal& t, std::string_view keys) {
    for (const char key : keys) {
        sendBytes(t, std::string_view(&key, 1));
        if (!settle(t)) return;
    }
}

void typeAnswers(Terminal& t, const std::vector<std::string>& answers) {
    for (const auto& answer : answers) {
        if (t.ended) return;
        typeKeys(t, answer + "\r");
    }
}

// The last call for a Terminal, as it closes both descriptors. A process already collected is not
// signalled, because its pid may by now belong to another.
void finish(Terminal& t) {
    if (!t.ended) {
        kill(t.pid, SIGKILL);
        wait4(t.pid, &t.status, 0, &t.usage);
        t.ended = true;
    }
    close(t.master);
    close(t.slave);
}

PlainRun runPlain(std::vector<std::string> argv, const std::string& inputPath,
                  std::vector<std::string> environment, Output output) {
    const std::string outputPath = workDirectory + "/plain.out";
    auto args = pointers(argv);
    auto env = pointers(environment);
    PlainRun result;
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // Both files are opened before chdir, so relative paths still refer to the caller's
        // directory. Stderr is left as inherited.
        const int in = open(inputPath.c_str(), O_RDONLY);
        const int out = output == Output::kept
                            ? open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                            : open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || chdir(workDirectory.c_str()) != 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        execve(args[0], args.data(), env.data());
        _exit(127);
    }
    rusage usage{};
    wait4(pid, &result.status, 0, &usage);
    // The time spans fork, execve and the run up to its exit; the clock is read before the output
    // file is loaded, which keeps that out.
    result.wallMs = milliseconds(Clock::now() - start);
    result.maxRssKb = usage.ru_maxrss;
    if (output == Output::kept) result.output = readWholeFile(outputPath);
    return result;
}
std::string visible(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control codes.
        // As unsigned they are copied unchanged, while a carriage return becomes \x0d and an up
        // arrow \e[A.
        const auto b = static_cast<unsigned char>(c);
        if (b == 0x1b)
            text += "\\e";
        else if (b < 0x20 || b == 0x7f) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02x", b);
            text += code;
        } else
            text += c;
    }
    return text;
}

// One key per element; each is sent whole, then the program settles.
std::size_t sendKeys(Terminal& t, const std::vector<std::string>& keys) {
    const std::size_t before = t.output.size();
    for (const auto& key : keys) {
        const std::size_t start = t.output.size();
        sendBytes(t, key);
        const bool running = settle(t);
        if (dumping) {
            std::fprintf(stderr, "[%s] -> [%s]\n", visible(key).c_str(),
                         visible(std::string_view(t.output).substr(start)).c_str());
        }
        if (!running) break;
    }
    return t.output.size() - before;
}

// Splits by byte, so a character of several bytes in UTF-8 becomes several keys.
std::vector<std::string> eachCharacter(const std::string& text) {
    std::vector<std::string> keys;
    for (const char c : text) keys.emplace_back(1, c);
    return keys;
}
}  // namespace bench
