// mvgen-bench: what mvgen costs on the wire and at the keys.
//
// Runs the built mvgen in pseudo-terminals of 80x24, next to its peers
// (GNU readline through bash, a raw echo program, /bin/true), and prints the
// figures side by side. It measures and prints; it never fails a run for
// being slow.
//
// Keys are sent one at a time, each only once the program has taken every
// byte sent so far and sits blocked in an input wait without a timeout
// (told from /proc/PID/syscall and /proc/PID/io), so that every byte it
// writes is the answer to the keys before it.

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#ifndef MVGEN_BENCH_MVGEN
#define MVGEN_BENCH_MVGEN "mvgen"
#endif
#ifndef MVGEN_BENCH_ECHO
#define MVGEN_BENCH_ECHO "mvgen-bench-echo"
#endif
#ifndef MVGEN_BENCH_HEAP
#define MVGEN_BENCH_HEAP "libmvgen-bench-heap.so"
#endif

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
    std::string mvgen = MVGEN_BENCH_MVGEN;
    std::string echo = MVGEN_BENCH_ECHO;
    std::string heapShim = MVGEN_BENCH_HEAP;
    int latencySamples = 2000;
    int wallRuns = 300;
    long refusals = 100000;
    std::string only = "123456";  // the measurements to take
};

Settings settings;
std::string workDirectory;

// ---------------------------------------------------------------- answers

// The typical run of a new applicant, answer by answer; a key wait takes
// one key, and Enter is as good as any.
const std::vector<std::string> titleKey = {""};
const std::vector<std::string> applicantGate = {"Y", "Y", "N", "Y", "N", ""};
const std::vector<std::string> personalUpToCity = {"Y", "Sam Sample", "Alex Sample",
                                                   "12 Harbour Road"};
const std::vector<std::string> personalFromCity = {
    "Lakeview", "ON", "X0X 0X0", "(555) 555-0100", "(555) 555-0101", "Y"};
const std::vector<std::string> boardAndModems = {
    "N", "Y", "Lighthouse", "Lakeview", "ON", "(555) 555-0142",
    "2", "2", "3",          "N",        "N",  "Y",
    "N", "N", "Y",          "Y",        "Y",  "Y",
    "Y", "Y", "",           "Y",        ""};
const std::vector<std::string> listingAndEnd = {
    "Lakeside chat, amateur radio files and local news echoes daily", ""};

std::vector<std::string> concat(std::initializer_list<const std::vector<std::string>*> parts) {
    std::vector<std::string> all;
    for (const auto* part : parts) all.insert(all.end(), part->begin(), part->end());
    return all;
}

std::vector<std::string> typicalRun() {
    return concat({&titleKey, &applicantGate, &personalUpToCity, &personalFromCity, &boardAndModems,
                   &listingAndEnd});
}

// Answers up to the "City: " prompt, whose six characters match readline's
// "Name: " prompt, so both edit a line that starts in column 7.
std::vector<std::string> answersUpToCity() {
    return concat({&titleKey, &applicantGate, &personalUpToCity});
}

std::string asLines(const std::vector<std::string>& answers) {
    std::string text;
    for (const auto& answer : answers) text += answer + "\n";
    return text;
}

// ---------------------------------------------------------------- processes

double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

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

std::vector<std::string> baseEnvironment() {
    return {"TERM=xterm", "HOME=" + workDirectory, "INPUTRC=/dev/null", "LANG=C",
            "PATH=/usr/bin:/bin"};
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> result;
    for (auto& s : strings) result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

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

Terminal startInTerminal(std::vector<std::string> argv, std::vector<std::string> environment) {
    Terminal t;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = 80;
    if (openpty(&t.master, &t.slave, nullptr, nullptr, &size) != 0) {
        perror("openpty");
        std::exit(2);
    }
    fcntl(t.master, F_SETFD, FD_CLOEXEC);
    fcntl(t.slave, F_SETFD, FD_CLOEXEC);
    auto args = pointers(argv);
    auto env = pointers(environment);
    t.pid = fork();
    if (t.pid == 0) {
        setsid();
        ioctl(t.slave, TIOCSCTTY, 0);
        dup2(t.slave, 0);
        dup2(t.slave, 1);
        dup2(t.slave, 2);
        if (chdir(workDirectory.c_str()) != 0) _exit(126);
        execve(args[0], args.data(), env.data());
        _exit(127);
    }
    fcntl(t.master, F_SETFL, fcntl(t.master, F_GETFL) | O_NONBLOCK);
    t.watched = t.pid;
    return t;
}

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

bool reap(Terminal& t) {
    if (t.ended) return true;
    if (wait4(t.pid, &t.status, WNOHANG, &t.usage) == t.pid) t.ended = true;
    return t.ended;
}

void sendBytes(Terminal& t, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = write(t.master, bytes.data(), bytes.size());
        if (put > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(put));
            t.sent += static_cast<unsigned long long>(put);
        } else if (put < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            drain(t);
        }
    }
}

struct ProcessIo {
    bool present = false;
    unsigned long long read = 0;
    unsigned long long written = 0;
};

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
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'S') {
        return false;
    }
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
    case 0: return args[0] == 0;                                // read(0, ...)
    case 7: return (args[2] & 0xffffffffULL) == 0xffffffffULL;  // poll(..., -1)
    case 271: return args[2] == 0;                              // ppoll without a timeout
    case 23:
    case 270: return args[4] == 0;  // select, pselect6
    default: return false;
    }
}

pid_t onlyChild(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t child = -1;
    in >> child;
    return child;
}

std::string executableOf(pid_t pid) {
    char path[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t length = readlink(link.c_str(), path, sizeof path - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// MVGEN_BENCH_DUMP=1 shows the bytes each key brought back, on stderr.
const bool dumping = std::getenv("MVGEN_BENCH_DUMP") != nullptr;

// Waits until the watched process has read every byte sent and waits for
// more, and its output has arrived; false once the process has ended.
bool settle(Terminal& t) {
    bool first = t.readBase == 0;
    auto quietSince = Clock::now();
    const auto giveUp = Clock::now() + std::chrono::seconds(10);
    for (;;) {
        if (Clock::now() > giveUp) {
            const ProcessIo io = processIo(t.watched);
            std::fprintf(stderr,
                         "mvgen-bench: process %d did not settle (read %llu of %llu, "
                         "wrote %llu, received %zu)\n",
                         static_cast<int>(t.watched), io.read - t.readBase, t.sent,
                         io.written - t.writeBase, t.output.size());
            return !reap(t);
        }
        if (drain(t) > 0) quietSince = Clock::now();
        if (reap(t)) {
            // What it wrote last may still be on its way through the terminal.
            const auto end = Clock::now() + std::chrono::milliseconds(50);
            while (Clock::now() < end) {
                pollfd p{t.master, POLLIN, 0};
                if (poll(&p, 1, 5) > 0) drain(t);
            }
            return false;
        }
        // Counters read on both sides of the look at its state: equal, they
        // hold for the moment it was seen blocked.
        const ProcessIo io = processIo(t.watched);
        int queued = 0;
        ioctl(t.slave, FIONREAD, &queued);
        const bool blocked = blockedInInputWait(t.watched);
        const ProcessIo after = processIo(t.watched);
        if (io.present && queued == 0 && blocked && after.read == io.read &&
            after.written == io.written) {
            if (first) {
                t.readBase = io.read;
                t.writeBase = io.written - t.output.size();
                first = false;
                continue;
            }
            if (io.read >= t.readBase + t.sent) {
                if (t.output.size() >= io.written - t.writeBase) return true;
                // Bytes it wrote elsewhere (the form file) never arrive here.
                if (Clock::now() - quietSince > std::chrono::milliseconds(30)) {
                    if (dumping) {
                        std::fprintf(stderr, "(%llu bytes written elsewhere)\n",
                                     io.written - t.writeBase - t.output.size());
                    }
                    t.writeBase = io.written - t.output.size();
                    return true;
                }
            }
        }
        pollfd p{t.master, POLLIN, 0};
        poll(&p, 1, 0);
        if (!(p.revents & POLLIN)) usleep(30);
    }
}

// The first wait of a program started in the terminal; under a tracer the
// program is the tracer's child.
void settleStart(Terminal& t, const std::string& program, bool traced = false) {
    for (;;) {
        const pid_t candidate = traced ? onlyChild(t.pid) : t.pid;
        if (candidate > 0 && executableOf(candidate) == program) {
            t.watched = candidate;
            break;
        }
        if (reap(t)) return;
        usleep(200);
    }
    settle(t);
}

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

void finish(Terminal& t) {
    if (!t.ended) {
        kill(t.pid, SIGKILL);
        wait4(t.pid, &t.status, 0, &t.usage);
        t.ended = true;
    }
    close(t.master);
    close(t.slave);
}

// A run with redirected input and output, timed from fork to reaping.
struct PlainRun {
    double wallMs = 0;
    long maxRssKb = 0;
    int status = 0;
    std::string output;
};

PlainRun runPlain(std::vector<std::string> argv, const std::string& inputPath,
                  std::vector<std::string> environment, bool keepOutput) {
    const std::string outputPath = workDirectory + "/plain.out";
    auto args = pointers(argv);
    auto env = pointers(environment);
    PlainRun result;
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(inputPath.c_str(), O_RDONLY);
        const int out = keepOutput ? open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                                   : open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || chdir(workDirectory.c_str()) != 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        execve(args[0], args.data(), env.data());
        _exit(127);
    }
    rusage usage{};
    wait4(pid, &result.status, 0, &usage);
    result.wallMs = milliseconds(Clock::now() - start);
    result.maxRssKb = usage.ru_maxrss;
    if (keepOutput) result.output = readWholeFile(outputPath);
    return result;
}

// ---------------------------------------------------------------- lower bounds

int digits(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }
// "ESC [ n X", with n left out for 1.
int csiCost(int n) { return n == 1 ? 3 : 3 + digits(n); }

// A cursor place on the rows of the line: column 81 stands for the pending
// wrap behind column 80.
struct Place {
    int row = 0;
    int column = 1;
};

// The fewest bytes that move the cursor between two places of the line,
// with CR, BS, LF, the characters shown (written again) and ESC [ n
// A/B/C/D/G.
int moveCost(Place from, Place to) {
    int vertical = 0;
    if (to.row < from.row) vertical = csiCost(from.row - to.row);
    if (to.row > from.row) vertical = std::min(to.row - from.row, csiCost(to.row - from.row));
    int horizontal = 0;
    if (to.column != from.column) {
        horizontal = 3 + digits(to.column);
        if (to.column == 1) horizontal = 1;
        const int d = std::abs(to.column - from.column);
        horizontal = std::min(horizontal, std::min(d, csiCost(d)));
        if (to.column > from.column) horizontal = std::min(horizontal, 1 + csiCost(to.column - 1));
    }
    return vertical + horizontal;
}

// The least an update of the line can cost, row by row, such that a
// terminal of any width from 80 columns on shows the same. Each row whose
// cells change is either written again from its first changed cell (with
// ESC [ K for blanks at its end), or shifted with one insert-character
// (ESC [ @, after an ESC [ P at column 80 where the row is full) or
// delete-character (ESC [ P) sequence and its one new cell written; blanks
// from some cell to the end of the line may instead go with one ESC [ J. The cursor moves between
// rows and back to the edit position at the fewest bytes.
int updateLowerBound(int startColumn, const std::string& before, std::size_t cursorBefore,
                     const std::string& after, std::size_t cursorAfter) {
    const int first = startColumn - 1;  // cell of the line's first character
    const auto cellAt = [](const std::string& text, int index) {
        return index >= 0 && index < static_cast<int>(text.size())
                   ? text[static_cast<std::size_t>(index)]
                   : ' ';
    };
    const auto placeOfIndex = [first](std::size_t index, std::size_t length) {
        const int cell = first + static_cast<int>(index);
        // Behind a last character in column 80 the cursor waits in the wrap.
        if (index == length && index > 0 && cell % 80 == 0) return Place{cell / 80 - 1, 81};
        return Place{cell / 80, cell % 80 + 1};
    };
    const int cells = static_cast<int>(std::max(before.size(), after.size()));
    const int rows = (first + std::max(cells, 1) - 1) / 80 + 1;
    int lastChanged = -1;
    for (int i = 0; i < cells; ++i) {
        if (cellAt(before, i) != cellAt(after, i)) lastChanged = i;
    }
    const Place start = placeOfIndex(cursorBefore, before.size());
    const Place target = placeOfIndex(cursorAfter, after.size());
    if (lastChanged < 0) return moveCost(start, target);

    // Cheapest cost to have brought rows before `row` up to date, by where
    // the cursor stands then.
    std::vector<std::pair<Place, int>> states = {{start, 0}};
    int best = -1;
    const auto consider = [](std::vector<std::pair<Place, int>>& list, Place place, int cost) {
        for (auto& [p, c] : list) {
            if (p.row == place.row && p.column == place.column) {
                c = std::min(c, cost);
                return;
            }
        }
        list.emplace_back(place, cost);
    };
    for (int row = 0; row < rows; ++row) {
        // Line indexes of the row's cells.
        const int rowFirst = std::max(0, row * 80 - first);
        const int rowLast = std::min(cells - 1, row * 80 + 79 - first);
        int changedFirst = -1, changedLast = -1;
        for (int i = rowFirst; i <= rowLast; ++i) {
            if (cellAt(before, i) != cellAt(after, i)) {
                if (changedFirst < 0) changedFirst = i;
                changedLast = i;
            }
        }
        if (changedFirst < 0) continue;
        const Place at = placeOfIndex(static_cast<std::size_t>(changedFirst), ~std::size_t{0});
        const auto placeAfter = [&](int index) {  // the cursor behind line index `index`
            const int cell = first + index + 1;
            return cell % 80 == 0 ? Place{cell / 80 - 1, 81} : Place{cell / 80, cell % 80 + 1};
        };
        std::vector<std::pair<Place, int>> next;
        for (const auto& [from, cost] : states) {
            const int base = cost + moveCost(from, at);
            // Blanks from here to the end of the line: one erase.
            bool blankToEnd = true;
            for (int i = changedFirst; i <= lastChanged; ++i)
                blankToEnd = blankToEnd && cellAt(after, i) == ' ';
            if (blankToEnd) {
                const int total = base + 3 + moveCost(at, target);
                best = best < 0 ? total : std::min(best, total);
            }
            // Written again; blanks at the row's end by ESC [ K.
            consider(next, placeAfter(changedLast), base + (changedLast - changedFirst + 1));
            int lastText = changedFirst - 1;
            for (int i = changedFirst; i <= changedLast; ++i) {
                if (cellAt(after, i) != ' ') lastText = i;
            }
            if (lastText < changedLast) {
                consider(next, placeAfter(lastText), base + (lastText - changedFirst + 1) + 3);
            }
            // Shifted right by an inserted cell.
            bool shiftedRight = true;
            for (int i = changedFirst + 1; i <= rowLast; ++i) {
                shiftedRight = shiftedRight && cellAt(after, i) == cellAt(before, i - 1);
            }
            // A wider terminal would keep what passes column 80 in sight: a
            // row full to its end first loses its last cell.
            if (shiftedRight) {
                const Place rowEnd{at.row, 80};
                const int reach = cellAt(before, row * 80 + 79 - first) != ' '
                                      ? moveCost(from, rowEnd) + 3 + moveCost(rowEnd, at)
                                      : moveCost(from, at);
                consider(next, placeAfter(changedFirst), cost + reach + 3 + 1);
            }
            // Shifted left by a deleted cell; the row's last cell comes new.
            bool shiftedLeft = true;
            for (int i = changedFirst; i < rowLast; ++i) {
                shiftedLeft = shiftedLeft && cellAt(after, i) == cellAt(before, i + 1);
            }
            if (shiftedLeft) {
                const bool endIsRowEnd = (first + rowLast) % 80 == 79;
                if (cellAt(after, rowLast) == ' ' && (endIsRowEnd || rowLast >= lastChanged)) {
                    consider(next, at, base + 3);
                } else {
                    const Place last =
                        placeOfIndex(static_cast<std::size_t>(rowLast), ~std::size_t{0});
                    consider(next, placeAfter(rowLast), base + 3 + moveCost(at, last) + 1);
                }
            }
        }
        states = std::move(next);
    }
    for (const auto& [place, cost] : states) {
        const int total = cost + moveCost(place, target);
        best = best < 0 ? total : std::min(best, total);
    }
    return best;
}

// ---------------------------------------------------------------- 1. wire bytes

struct ScreenCount {
    std::size_t characters = 0, lineBreaks = 0, clears = 0;
    std::size_t bound() const { return characters + 2 * lineBreaks + 6 * clears; }
};

// What the screens show, from the transcript of the same run with
// redirected input: a form feed for each cleared screen, a line feed for
// each line break (those at column 80 included), and the characters.
ScreenCount countScreens(const std::string& transcript) {
    ScreenCount count;
    for (const char c : transcript) {
        if (c == '\f')
            ++count.clears;
        else if (c == '\n')
            ++count.lineBreaks;
        else
            ++count.characters;
    }
    return count;
}

struct WireResult {
    std::size_t keys = 0;
    std::size_t bytes = 0;
    ScreenCount screens;
    bool completed = false;
};

WireResult measureWire() {
    WireResult result;
    const auto answers = typicalRun();
    const std::string inputPath = workDirectory + "/typical.txt";
    writeWholeFile(inputPath, asLines(answers));
    const PlainRun plain = runPlain({settings.mvgen}, inputPath, baseEnvironment(), true);
    result.screens = countScreens(plain.output);

    Terminal t = startInTerminal({settings.mvgen}, baseEnvironment());
    settleStart(t, settings.mvgen);
    typeAnswers(t, answers);
    for (const auto& a : answers) result.keys += a.size() + 1;
    settle(t);
    result.completed = t.ended && WIFEXITED(t.status) && WEXITSTATUS(t.status) == 0;
    finish(t);
    result.bytes = t.output.size();
    return result;
}

// ---------------------------------------------------------------- 2. editing

struct Operation {
    std::string name;
    std::string mvgenKeys;  // sent one key at a time (a key may be a sequence)
    std::string readlineKeys;
    std::size_t mvgenBytes = 0;
    std::size_t readlineBytes = 0;
    int lowerBound = 0;
};

const std::string escape = "\x1b";
const std::string keyHome = escape + "[H";
const std::string keyEnd = escape + "[F";
const std::string keyRight = escape + "[C";
const std::string keyInsert = escape + "[2~";
const std::string keyDelete = escape + "[3~";

std::string longAnswer() {
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string text;
    while (text.size() < 200) text += alphabet[text.size() % alphabet.size()];
    return text;
}

std::string visible(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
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

std::vector<std::string> eachCharacter(const std::string& text) {
    std::vector<std::string> keys;
    for (const char c : text) keys.emplace_back(1, c);
    return keys;
}

struct EditingResult {
    std::vector<Operation> operations;
    std::string readlineValue;  // what readline returned for the check run
};

std::vector<std::vector<std::string>> operationKeys(bool readline) {
    std::vector<std::string> right(10, keyRight);
    return {
        eachCharacter(longAnswer()),
        {keyHome},
        right,
        readline ? std::vector<std::string>{"X"} : std::vector<std::string>{keyInsert, "X"},
        {"\x7f"},
        {keyDelete},
        {keyEnd},
        {readline ? "\x15" : escape},
    };
}

EditingResult measureEditing() {
    EditingResult result;
    const std::vector<std::string> names = {
        "type 200 characters", "Home", "Right x10", "Ins, insert one character",
        "Backspace",           "Del",  "End",       "Esc (readline: Ctrl+U)"};
    // The line, the edit position and the mode key by key, for the bounds.
    struct Line {
        std::string text;
        std::size_t position = 0;
        bool insert = false;
    };
    Line line;
    Terminal m = startInTerminal({settings.mvgen}, baseEnvironment());
    settleStart(m, settings.mvgen);
    typeAnswers(m, answersUpToCity());
    const std::string readlineScript = "read -e -p \"Name: \" x";
    Terminal r = startInTerminal({"/bin/bash", "--norc", "--noprofile", "-c", readlineScript},
                                 baseEnvironment());
    settleStart(r, "/usr/bin/bash");

    const auto mvgenKeys = operationKeys(false);
    const auto readlineKeys = operationKeys(true);
    for (std::size_t i = 0; i < names.size(); ++i) {
        Operation op;
        op.name = names[i];
        op.mvgenBytes = sendKeys(m, mvgenKeys[i]);
        op.readlineBytes = sendKeys(r, readlineKeys[i]);
        for (const auto& key : mvgenKeys[i]) {
            const Line was = line;
            if (key == keyHome)
                line.position = 0;
            else if (key == keyEnd)
                line.position = line.text.size();
            else if (key == keyRight)
                ++line.position;
            else if (key == keyInsert)
                line.insert = !line.insert;
            else if (key == "\x7f")
                line.text.erase(--line.position, 1);
            else if (key == keyDelete)
                line.text.erase(line.position, 1);
            else if (key == escape)
                line = Line{};
            else if (line.insert || line.position == line.text.size())
                line.text.insert(line.position++, key);
            else
                line.text[line.position++] = key[0];
            op.lowerBound += updateLowerBound(7, was.text, was.position, line.text, line.position);
        }
        result.operations.push_back(op);
    }
    finish(m);
    finish(r);

    // The same keys up to End, then Enter, to see that readline took them
    // as meant (mvgen's editing is covered by its own tests).
    const std::string checkScript = readlineScript + "; printf '[%s]' \"$x\"";
    Terminal c = startInTerminal({"/bin/bash", "--norc", "--noprofile", "-c", checkScript},
                                 baseEnvironment());
    settleStart(c, "/usr/bin/bash");
    for (std::size_t i = 0; i + 1 < readlineKeys.size(); ++i) sendKeys(c, readlineKeys[i]);
    sendKeys(c, {"\r"});
    settle(c);
    finish(c);
    const auto open = c.output.rfind('[');
    const auto shut = c.output.rfind(']');
    if (open != std::string::npos && shut != std::string::npos && shut > open) {
        result.readlineValue = c.output.substr(open + 1, shut - open - 1);
    }
    return result;
}

// ---------------------------------------------------------------- 3. latency

struct LatencyResult {
    double mvgenUs = 0, echoUs = 0;
    int samples = 0;
};

// Time from writing one key until its echo is read back.
double echoOnce(Terminal& t, char key) {
    const std::size_t before = t.output.size();
    const auto start = Clock::now();
    sendBytes(t, std::string_view(&key, 1));
    for (;;) {
        pollfd p{t.master, POLLIN, 0};
        poll(&p, 1, 1000);
        drain(t);
        if (t.output.find(key, before) != std::string::npos) break;
        if (reap(t)) break;
    }
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

LatencyResult measureLatency() {
    LatencyResult result;
    Terminal m = startInTerminal({settings.mvgen}, baseEnvironment());
    settleStart(m, settings.mvgen);
    typeAnswers(m, answersUpToCity());
    Terminal e = startInTerminal({settings.echo}, baseEnvironment());
    settleStart(e, settings.echo);

    std::vector<double> mvgenTimes, echoTimes;
    for (int i = 0; i < settings.latencySamples; ++i) {
        const char key = static_cast<char>('a' + i % 26);
        // A fresh line now and then keeps every key at the end of one row.
        if (i % 60 == 0 && i > 0) {
            sendBytes(m, "\x15");
            settle(m);
        }
        // Which one goes first alternates, so neither always follows the other.
        for (int turn = 0; turn < 2; ++turn) {
            const bool mvgenTurn = (turn == 0) == (i % 2 == 0);
            Terminal& t = mvgenTurn ? m : e;
            const double us = echoOnce(t, key);
            settle(t);
            (mvgenTurn ? mvgenTimes : echoTimes).push_back(us);
        }
    }
    sendBytes(e, "\x04");
    settle(e);
    finish(m);
    finish(e);
    result.samples = settings.latencySamples;
    result.mvgenUs = median(mvgenTimes);
    result.echoUs = median(echoTimes);
    return result;
}

// ---------------------------------------------------------------- 4. scripted run, memory

struct ScriptedResult {
    double mvgenFreshMs = 0, mvgenReplacingMs = 0, trueMs = 0;
    int runs = 0;
    long mvgenRssKb = 0, trueRssKb = 0;
    int status = -1;
};

// Three kinds of run take turns: mvgen in a directory without a form file
// (a first run), mvgen replacing the form of the run before, and /bin/true.
ScriptedResult measureScripted() {
    ScriptedResult result;
    const std::string inputPath = workDirectory + "/typical.txt";
    writeWholeFile(inputPath, asLines(typicalRun()));
    const std::string formPath = workDirectory + "/APPLY.FRM";
    std::vector<double> fresh, replacing, trueTimes;
    // A few runs first, so that all start from a warm page cache.
    for (int i = 0; i < 5; ++i) {
        runPlain({settings.mvgen}, inputPath, baseEnvironment(), false);
        runPlain({"/bin/true"}, inputPath, baseEnvironment(), false);
    }
    for (int i = 0; i < settings.wallRuns; ++i) {
        for (int turn = 0; turn < 3; ++turn) {
            const int kind = (turn + i) % 3;
            if (kind == 0) {
                std::remove(formPath.c_str());
            } else if (kind == 1 && access(formPath.c_str(), F_OK) != 0) {
                runPlain({settings.mvgen}, inputPath, baseEnvironment(), false);
            }
            const bool isTrue = kind == 2;
            const PlainRun run = runPlain({isTrue ? std::string("/bin/true") : settings.mvgen},
                                          inputPath, baseEnvironment(), false);
            if (isTrue) {
                trueTimes.push_back(run.wallMs);
                result.trueRssKb = std::max(result.trueRssKb, run.maxRssKb);
                continue;
            }
            (kind == 0 ? fresh : replacing).push_back(run.wallMs);
            result.mvgenRssKb = std::max(result.mvgenRssKb, run.maxRssKb);
            result.status = WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
        }
    }
    result.runs = settings.wallRuns;
    result.mvgenFreshMs = median(fresh);
    result.mvgenReplacingMs = median(replacing);
    result.trueMs = median(trueTimes);
    return result;
}

struct HeapFigures {
    unsigned long long peak = 0, allocations = 0;
    long maxRssKb = 0;
    int status = -1;
};

// The typical run with `count` unusable answers at its first question:
// "y,n" is refused by the console ("Redo from start"), "x" makes the
// introduction start again.
HeapFigures heapAfter(long count, const std::string& refused) {
    const std::string inputPath = workDirectory + "/refused.txt";
    {
        std::vector<std::string> answers = titleKey;
        answers.insert(answers.end(), static_cast<std::size_t>(count), refused);
        const auto rest = concat({&applicantGate, &personalUpToCity, &personalFromCity,
                                  &boardAndModems, &listingAndEnd});
        answers.insert(answers.end(), rest.begin(), rest.end());
        writeWholeFile(inputPath, asLines(answers));
    }
    // A child's ru_maxrss counts the pages it shared with the benchmark
    // until its exec: the benchmark gives back what the input took first.
    malloc_trim(0);
    const std::string reportPath = workDirectory + "/heap.txt";
    std::remove(reportPath.c_str());

    auto environment = baseEnvironment();
    environment.push_back("LD_PRELOAD=" + settings.heapShim);
    environment.push_back("MVGEN_HEAP_REPORT=" + reportPath);
    const PlainRun counted = runPlain({settings.mvgen}, inputPath, environment, false);
    const PlainRun bare = runPlain({settings.mvgen}, inputPath, baseEnvironment(), false);

    HeapFigures figures;
    figures.maxRssKb = bare.maxRssKb;
    figures.status = WIFEXITED(counted.status) ? WEXITSTATUS(counted.status) : -1;
    std::istringstream report(readWholeFile(reportPath));
    std::string field;
    while (report >> field) {
        if (field.rfind("peak=", 0) == 0) figures.peak = std::stoull(field.substr(5));
        if (field.rfind("allocations=", 0) == 0)
            figures.allocations = std::stoull(field.substr(12));
    }
    return figures;
}

// ---------------------------------------------------------------- 5. system calls

struct CallsResult {
    bool available = false;
    std::size_t terminalWrites = 0, otherWrites = 0, waits = 0;
};

CallsResult measureCalls() {
    CallsResult result;
    if (access("/usr/bin/strace", X_OK) != 0) return result;
    const std::string tracePath = workDirectory + "/calls.trace";
    Terminal t =
        startInTerminal({"/usr/bin/strace", "-qq", "-s", "0", "-o", tracePath, "-e",
                         "trace=write,writev,pwrite64,poll,ppoll,select,pselect6", settings.mvgen},
                        baseEnvironment());
    settleStart(t, settings.mvgen, true);
    typeAnswers(t, typicalRun());
    settle(t);
    finish(t);
    std::ifstream trace(tracePath);
    std::string line;
    while (std::getline(trace, line)) {
        if (line.rfind("write(1,", 0) == 0 || line.rfind("writev(1,", 0) == 0) {
            ++result.terminalWrites;
        } else if (line.rfind("write(", 0) == 0 || line.rfind("writev(", 0) == 0 ||
                   line.rfind("pwrite64(", 0) == 0) {
            ++result.otherWrites;
        } else if (line.rfind("poll(", 0) == 0 || line.rfind("ppoll(", 0) == 0 ||
                   line.rfind("select(", 0) == 0 || line.rfind("pselect6(", 0) == 0) {
            ++result.waits;
        }
    }
    result.available = true;
    return result;
}

// ---------------------------------------------------------------- 6. slow line

struct SlowLineResult {
    int sequences = 0, decoded = 0;
    double escapeMs = 0;
    bool escapeErased = false;
};

// Keys whose bytes arrive 8 ms apart must write what the same keys write
// when their bytes come at once; a lone Esc must still erase the line soon.
SlowLineResult measureSlowLine() {
    SlowLineResult result;
    Terminal t = startInTerminal({settings.mvgen}, baseEnvironment());
    settleStart(t, settings.mvgen);
    typeAnswers(t, answersUpToCity());
    // Each key starts from "abcdef" with the edit position at its end, or
    // at its start where the key needs room to the right.
    const auto reset = [&t](bool atStart) {
        sendKeys(t, {"\x15"});
        sendKeys(t, eachCharacter("abcdef"));
        if (atStart) sendKeys(t, {keyHome});
    };
    const std::vector<std::pair<std::string, bool>> keys = {
        {escape + "[D", false}, {escape + "OD", false}, {escape + "[1;5D", false},
        {escape + "[H", false}, {escape + "OH", false}, {escape + "[1~", false},
        {escape + "[C", true},  {escape + "OC", true},  {escape + "[F", true},
        {escape + "[4~", true}, {escape + "[3~", true}, {escape + "[2~", false}};
    for (const auto& [key, atStart] : keys) {
        reset(atStart);
        const std::size_t fast = t.output.size();
        sendKeys(t, {key, "Z"});
        const std::string atOnce = t.output.substr(fast);
        reset(atStart);
        const std::size_t slow = t.output.size();
        for (const char byte : key) {
            sendBytes(t, std::string_view(&byte, 1));
            usleep(8000);
        }
        settle(t);
        sendKeys(t, {"Z"});
        ++result.sequences;
        if (t.output.substr(slow) == atOnce) {
            ++result.decoded;
        } else if (dumping) {
            std::fprintf(stderr, "slow %s: [%s], at once: [%s]\n", visible(key).c_str(),
                         visible(std::string_view(t.output).substr(slow)).c_str(),
                         visible(atOnce).c_str());
        }
    }
    reset(false);
    const std::size_t before = t.output.size();
    const auto start = Clock::now();
    sendBytes(t, escape);
    for (;;) {
        pollfd p{t.master, POLLIN, 0};
        poll(&p, 1, 1000);
        if (drain(t) > 0 || reap(t)) break;
    }
    result.escapeMs = milliseconds(Clock::now() - start);
    settle(t);
    result.escapeErased = t.output.find("\x1b[K", before) != std::string::npos;
    finish(t);
    return result;
}

// ---------------------------------------------------------------- report

std::string machine() {
    std::ifstream cpu("/proc/cpuinfo");
    std::string line, model = "unknown CPU";
    while (std::getline(cpu, line)) {
        if (line.rfind("model name", 0) == 0) {
            model = line.substr(line.find(':') + 2);
            break;
        }
    }
    return std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " CPUs, " + model;
}

const char* verdict(bool met) { return met ? "met" : "NOT met"; }

void usage() {
    std::printf("usage: mvgen-bench [--mvgen PATH] [--echo PATH] [--heap-shim PATH]\n"
                "                   [--samples N] [--runs N] [--refusals N] [--only 123456]\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--mvgen" && hasValue)
            settings.mvgen = argv[++i];
        else if (arg == "--echo" && hasValue)
            settings.echo = argv[++i];
        else if (arg == "--heap-shim" && hasValue)
            settings.heapShim = argv[++i];
        else if (arg == "--samples" && hasValue)
            settings.latencySamples = std::atoi(argv[++i]);
        else if (arg == "--runs" && hasValue)
            settings.wallRuns = std::atoi(argv[++i]);
        else if (arg == "--refusals" && hasValue)
            settings.refusals = std::atol(argv[++i]);
        else if (arg == "--only" && hasValue)
            settings.only = argv[++i];
        else {
            usage();
            return 2;
        }
    }
    char pattern[] = "/tmp/mvgen-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        perror("mkdtemp");
        return 2;
    }
    workDirectory = pattern;
    char resolved[4096];
    for (std::string* path : {&settings.mvgen, &settings.echo, &settings.heapShim}) {
        if (realpath(path->c_str(), resolved) != nullptr) *path = resolved;
    }

    std::printf("mvgen-bench on %s\nmvgen: %s\n\n", machine().c_str(), settings.mvgen.c_str());

    const auto wanted = [](char n) { return settings.only.find(n) != std::string::npos; };
    if (wanted('1')) {
        const WireResult wire = measureWire();
        const double wireRatio =
            static_cast<double>(wire.bytes) / static_cast<double>(wire.screens.bound());
        std::printf("1. Wire bytes of the typical run, typed key by key (%zu keys%s)\n", wire.keys,
                    wire.completed ? "" : ", run DID NOT COMPLETE");
        std::printf("   lower bound: %zu characters + 2 x %zu line breaks + 6 x %zu cleared "
                    "screens = %zu\n",
                    wire.screens.characters, wire.screens.lineBreaks, wire.screens.clears,
                    wire.screens.bound());
        std::printf("   mvgen wrote %zu bytes: %.3f x the lower bound (target <= 1.05: %s)\n\n",
                    wire.bytes, wireRatio, verdict(wireRatio <= 1.05));
    }
    if (wanted('2')) {
        const EditingResult editing = measureEditing();
        std::printf(
            "2. Bytes per editing operation on a 200-character answer (line starts in column 7)\n");
        std::printf("   %-28s %8s %9s %12s\n", "operation", "mvgen", "readline", "lower bound");
        std::size_t mvgenSeven = 0, readlineSeven = 0, boundSeven = 0;
        bool eachAtMost = true;
        for (std::size_t i = 0; i < editing.operations.size(); ++i) {
            const Operation& op = editing.operations[i];
            std::printf("   %-28s %8zu %9zu %12d\n", op.name.c_str(), op.mvgenBytes,
                        op.readlineBytes, op.lowerBound);
            if (i == 0) continue;
            mvgenSeven += op.mvgenBytes;
            readlineSeven += op.readlineBytes;
            boundSeven += static_cast<std::size_t>(op.lowerBound);
            eachAtMost = eachAtMost && op.mvgenBytes <= op.readlineBytes;
        }
        const double editRatio =
            static_cast<double>(mvgenSeven) / static_cast<double>(readlineSeven);
        std::printf("   %-28s %8zu %9zu %12zu\n", "the seven after typing", mvgenSeven,
                    readlineSeven, boundSeven);
        std::printf(
            "   mvgen / readline: %.3f (target <= 0.75: %s); each operation <= readline's: %s\n",
            editRatio, verdict(editRatio <= 0.75), verdict(eachAtMost));
        std::string expected = longAnswer();
        expected.erase(10, 1);
        std::printf("   readline took the keys as meant: %s\n\n",
                    editing.readlineValue == expected ? "yes" : "NO (its figures are suspect)");
    }
    if (wanted('3')) {
        const LatencyResult latency = measureLatency();
        const double latencyRatio = latency.mvgenUs / latency.echoUs;
        std::printf("3. Key-to-echo latency, median of %d keys each, interleaved\n",
                    latency.samples);
        std::printf("   mvgen %.1f us, raw echo %.1f us: ratio %.3f (target <= 1.10: %s)\n\n",
                    latency.mvgenUs, latency.echoUs, latencyRatio, verdict(latencyRatio <= 1.10));
    }
    if (wanted('4')) {
        const ScriptedResult scripted = measureScripted();
        const double wallRatio = scripted.mvgenFreshMs / scripted.trueMs;
        const double replacingRatio = scripted.mvgenReplacingMs / scripted.trueMs;
        std::printf(
            "4. Whole typical run with redirected input, median of %d interleaved runs each\n",
            scripted.runs);
        std::printf("   /bin/true %.3f ms\n", scripted.trueMs);
        std::printf(
            "   mvgen, creating the form: %.3f ms (exit status %d): ratio %.2f (target <= 2: %s)\n",
            scripted.mvgenFreshMs, scripted.status, wallRatio, verdict(wallRatio <= 2.0));
        std::printf("   mvgen, replacing the form of the run before: %.3f ms: ratio %.2f\n",
                    scripted.mvgenReplacingMs, replacingRatio);
        std::printf("   peak memory (ru_maxrss): mvgen %ld KiB, /bin/true %ld KiB\n",
                    scripted.mvgenRssKb, scripted.trueRssKb);
        std::printf("   peak heap (bytes live at once, counted by a preloaded malloc shim):\n");
        bool flat = true;
        for (const auto& [refused, what] :
             {std::pair<std::string, std::string>{"y,n", "refused with \"Redo from start\""},
              std::pair<std::string, std::string>{"x", "introduction shown again"}}) {
            const HeapFigures few = heapAfter(10, refused);
            const HeapFigures many = heapAfter(settings.refusals, refused);
            std::printf(
                "     \"%s\" (%s): after 10 %llu B, after %ld %llu B (%llu and %llu allocations;"
                " ru_maxrss %ld and %ld KiB; exit %d, %d)\n",
                refused.c_str(), what.c_str(), few.peak, settings.refusals, many.peak,
                few.allocations, many.allocations, few.maxRssKb, many.maxRssKb, few.status,
                many.status);
            flat = flat && few.peak == many.peak && few.peak > 0;
        }
        std::printf("   heap flat over re-asks: %s\n\n", verdict(flat));
    }
    if (wanted('5')) {
        const CallsResult calls = measureCalls();
        if (calls.available) {
            std::printf("5. System calls of the typical run typed key by key (strace)\n");
            std::printf(
                "   writes to the terminal %zu, input waits %zu (target writes <= waits + 3: %s);"
                " writes to the form file %zu\n\n",
                calls.terminalWrites, calls.waits, verdict(calls.terminalWrites <= calls.waits + 3),
                calls.otherWrites);
        } else {
            std::printf("5. System calls: strace is not installed (bench/run installs it)\n\n");
        }
    }
    if (wanted('6')) {
        const SlowLineResult slow = measureSlowLine();
        std::printf("6. Slow line: key sequences with 8 ms between their bytes\n");
        std::printf(
            "   %d of %d decoded as their keys; a lone Esc erased the line%s after %.1f ms"
            " (target < 100 ms: %s)\n",
            slow.decoded, slow.sequences, slow.escapeErased ? "" : " (NOT SEEN)", slow.escapeMs,
            verdict(slow.decoded == slow.sequences && slow.escapeErased && slow.escapeMs < 100));
    }

    std::string cleanup = "rm -rf '" + workDirectory + "'";
    (void)std::system(cleanup.c_str());
    return 0;
}
