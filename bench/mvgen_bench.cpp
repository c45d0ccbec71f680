// mvgen-bench: what mvgen costs on the wire and at the keys.
//
// Runs the built mvgen in pseudo-terminals of 80x24, next to its peers
// (GNU readline through bash, a raw echo program, /bin/true), and prints the
// figures side by side. It measures and prints; it never fails a run for
// being slow.
//
// Keys are sent one at a time through the driver of pty_driver.hpp; the
// lower bounds come from cost_model.hpp. The answers are those of the
// typical run in tests/typical_run.tsv.

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "bench/cost_model.hpp"
#include "bench/pty_driver.hpp"

#ifndef MVGEN_BENCH_MVGEN
#define MVGEN_BENCH_MVGEN "mvgen"
#endif
#ifndef MVGEN_BENCH_ECHO
#define MVGEN_BENCH_ECHO "mvgen-bench-echo"
#endif
#ifndef MVGEN_BENCH_HEAP
#define MVGEN_BENCH_HEAP "libmvgen-bench-heap.so"
#endif
#ifndef MVGEN_BENCH_TYPICAL_RUN
#define MVGEN_BENCH_TYPICAL_RUN "tests/typical_run.tsv"
#endif

namespace {

using namespace bench;

struct Settings {
    std::string mvgen = MVGEN_BENCH_MVGEN;
    std::string echo = MVGEN_BENCH_ECHO;
    std::string heapShim = MVGEN_BENCH_HEAP;
    std::string typicalRun = MVGEN_BENCH_TYPICAL_RUN;
    long latencySamples = 2000;
    long wallRuns = 300;
    long refusals = 100000;
    std::string only = "12345679";  // the measurements to take
};

Settings settings;

// ---------------------------------------------------------------- answers

// A step of the typical run (tests/typical_run.tsv): the part of the
// interview, the prompt, the answer; a key wait has neither prompt nor
// answer, and Enter is as good as any key.
struct Step {
    std::string part, prompt, answer;
};

std::vector<Step> typicalSteps;

std::vector<Step> readSteps(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "mvgen-bench: cannot read the typical run %s\n", path.c_str());
        std::exit(2);
    }
    std::vector<Step> steps;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Step step;
        std::getline(fields, step.part, '\t');
        std::getline(fields, step.prompt, '\t');
        std::getline(fields, step.answer, '\t');
        steps.push_back(step);
    }
    return steps;
}

std::vector<std::string> typicalRun() {
    std::vector<std::string> answers;
    answers.reserve(typicalSteps.size());
    for (const Step& step : typicalSteps) answers.push_back(step.answer);
    return answers;
}

// Answers up to the "City: " prompt, whose six characters match readline's
// "Name: " prompt, so both edit a line that starts in column 7.
std::vector<std::string> answersUpToCity() {
    std::vector<std::string> answers;
    for (const Step& step : typicalSteps) {
        if (step.prompt == "City: ") break;
        answers.push_back(step.answer);
    }
    return answers;
}

std::string asLines(const std::vector<std::string>& answers) {
    std::string text;
    for (const auto& answer : answers) text += answer + "\n";
    return text;
}

// ---------------------------------------------------------------- figures

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// ---------------------------------------------------------------- 1. wire bytes

// The terminals the wire figure is taken on.
const std::vector<std::string> wireTerminals = {"xterm", "vt100"};

std::vector<std::string> environmentFor(const std::string& term) {
    std::vector<std::string> environment = baseEnvironment();
    for (std::string& variable : environment) {
        if (variable.rfind("TERM=", 0) == 0) variable = "TERM=" + term;
    }
    return environment;
}

struct WireRun {
    std::string term;
    std::size_t bytes = 0;
    bool completed = false;
};

struct WireResult {
    std::size_t keys = 0;
    ScreenCount screens;           // the bound with every blank sent
    std::size_t forwardBound = 0;  // the bound with cursor-forward runs
    std::vector<WireRun> runs;
};

WireResult measureWire() {
    WireResult result;
    const auto answers = typicalRun();
    const std::string inputPath = workDirectory + "/typical.txt";
    writeWholeFile(inputPath, asLines(answers));
    const PlainRun plain = runPlain({settings.mvgen}, inputPath, baseEnvironment(), Output::kept);
    result.screens = countScreens(plain.output);
    // ESC [ C and ESC [ n C on both terminals.
    result.forwardBound = cursorForwardBound(plain.output, ForwardCost{});
    for (const auto& a : answers) result.keys += a.size() + 1;

    for (const std::string& term : wireTerminals) {
        Terminal t = startInTerminal({settings.mvgen}, environmentFor(term));
        settleStart(t, settings.mvgen);
        typeAnswers(t, answers);
        settle(t);
        WireRun run{term, 0, t.ended && WIFEXITED(t.status) && WEXITSTATUS(t.status) == 0};
        finish(t);
        run.bytes = t.output.size();
        result.runs.push_back(run);
    }
    return result;
}

// ---------------------------------------------------------------- 2. editing

struct Operation {
    std::string name;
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

struct EditingResult {
    std::vector<Operation> operations;
    std::string readlineValue;  // what readline returned for the check run
};

enum class Editor { mvgen, readline, readlineEmacsKeys };

// The overtype of ten characters over the middle of the answer (from the
// 11th on): mvgen's starting mode. Readline starts in insert mode; its own
// overwrite mode is bound to the Ins key for the figure.
const std::string overtyped = "OVERTYPED!";

Operation measureOvertype(const std::string& term, Editor editor) {
    Operation op;
    op.name = "overtype 10 characters";
    const std::string line = longAnswer();
    std::vector<std::string> setUp = eachCharacter(line);
    const bool emacs = editor == Editor::readlineEmacsKeys;
    setUp.push_back(emacs ? "\x01" : keyHome);
    for (int i = 0; i < 10; ++i) setUp.push_back(emacs ? "\x06" : keyRight);
    const bool onMvgen = editor == Editor::mvgen;
    const std::vector<std::string> keys = eachCharacter(overtyped);
    std::vector<std::string> environment = environmentFor(term);
    std::vector<std::string> command = {settings.mvgen};
    if (!onMvgen) {
        setUp.push_back(keyInsert);
        const std::string inputrc = workDirectory + "/overwrite.inputrc";
        writeWholeFile(inputrc, "\"\\e[2~\": overwrite-mode\n");
        environment.push_back("INPUTRC=" + inputrc);
        command = {"/bin/bash", "--norc", "--noprofile", "-c", "read -e -p \"Name: \" x"};
    }
    Terminal t = startInTerminal(command, environment);
    settleStart(t, onMvgen ? settings.mvgen : "/usr/bin/bash");
    if (onMvgen) typeAnswers(t, answersUpToCity());
    sendKeys(t, setUp);
    const std::size_t bytes = sendKeys(t, keys);
    finish(t);
    op.mvgenBytes = onMvgen ? bytes : 0;
    op.readlineBytes = onMvgen ? 0 : bytes;
    op.lowerBound = 0;
    for (std::size_t i = 0; i < overtyped.size(); ++i) {
        std::string was = line;
        was.replace(10, i, overtyped.substr(0, i));
        std::string now = line;
        now.replace(10, i + 1, overtyped.substr(0, i + 1));
        op.lowerBound += updateLowerBound(7, was, 10 + i, now, 11 + i);
    }
    return op;
}

// The keys of the eight operations. Readline takes an xterm's Home, Del and
// End from its terminal entry; a VT100 has none, so it gets its own
// control keys (Ctrl+A, Ctrl+F, Ctrl+D, Ctrl+E) there.
std::vector<std::vector<std::string>> operationKeys(Editor editor) {
    const bool emacs = editor == Editor::readlineEmacsKeys;
    const bool readline = editor != Editor::mvgen;
    std::vector<std::string> right(10, emacs ? "\x06" : keyRight);
    return {
        eachCharacter(longAnswer()),
        {emacs ? "\x01" : keyHome},
        right,
        readline ? std::vector<std::string>{"X"} : std::vector<std::string>{keyInsert, "X"},
        {"\x7f"},
        {emacs ? "\x04" : keyDelete},
        {emacs ? "\x05" : keyEnd},
        {readline ? "\x15" : escape},
    };
}

EditingResult measureEditing(const std::string& term) {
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
    Terminal m = startInTerminal({settings.mvgen}, environmentFor(term));
    settleStart(m, settings.mvgen);
    typeAnswers(m, answersUpToCity());
    const std::string readlineScript = "read -e -p \"Name: \" x";
    Terminal r = startInTerminal({"/bin/bash", "--norc", "--noprofile", "-c", readlineScript},
                                 environmentFor(term));
    settleStart(r, "/usr/bin/bash");

    const auto mvgenKeys = operationKeys(Editor::mvgen);
    const auto readlineKeys =
        operationKeys(term == "xterm" ? Editor::readline : Editor::readlineEmacsKeys);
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
    Operation overtype = measureOvertype(term, Editor::mvgen);
    overtype.readlineBytes =
        measureOvertype(term, term == "xterm" ? Editor::readline : Editor::readlineEmacsKeys)
            .readlineBytes;
    result.operations.insert(result.operations.begin() + 3, overtype);

    // The same keys up to End, then Enter, to see that readline took them
    // as meant (mvgen's editing is covered by its own tests).
    const std::string checkScript = readlineScript + "; printf '[%s]' \"$x\"";
    Terminal c = startInTerminal({"/bin/bash", "--norc", "--noprofile", "-c", checkScript},
                                 environmentFor(term));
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
    // The median of each key's time over the echo program's time for the
    // same key, taken right before or after it: steadier than the ratio of
    // the medians on a machine whose load changes during the run.
    double pairedRatio = 0;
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

    std::vector<double> mvgenTimes;
    std::vector<double> echoTimes;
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
    result.samples = static_cast<int>(settings.latencySamples);
    result.mvgenUs = median(mvgenTimes);
    result.echoUs = median(echoTimes);
    std::vector<double> ratios;
    ratios.reserve(mvgenTimes.size());
    for (std::size_t i = 0; i < mvgenTimes.size() && i < echoTimes.size(); ++i)
        ratios.push_back(mvgenTimes[i] / echoTimes[i]);
    result.pairedRatio = median(ratios);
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
    std::vector<double> fresh;
    std::vector<double> replacing;
    std::vector<double> trueTimes;
    // A few runs first, so that all start from a warm page cache.
    for (int i = 0; i < 5; ++i) {
        runPlain({settings.mvgen}, inputPath, baseEnvironment(), Output::discarded);
        runPlain({"/bin/true"}, inputPath, baseEnvironment(), Output::discarded);
    }
    for (int i = 0; i < settings.wallRuns; ++i) {
        for (int turn = 0; turn < 3; ++turn) {
            const int kind = (turn + i) % 3;
            if (kind == 0) {
                std::remove(formPath.c_str());
            } else if (kind == 1 && access(formPath.c_str(), F_OK) != 0) {
                runPlain({settings.mvgen}, inputPath, baseEnvironment(), Output::discarded);
            }
            const bool isTrue = kind == 2;
            const PlainRun run = runPlain({isTrue ? std::string("/bin/true") : settings.mvgen},
                                          inputPath, baseEnvironment(), Output::discarded);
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
    result.runs = static_cast<int>(settings.wallRuns);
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
        std::vector<std::string> answers;
        bool refusedYet = false;
        for (const Step& step : typicalSteps) {
            if (step.part != "title" && !refusedYet) {
                answers.insert(answers.end(), static_cast<std::size_t>(count), refused);
                refusedYet = true;
            }
            answers.push_back(step.answer);
        }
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
    const PlainRun counted = runPlain({settings.mvgen}, inputPath, environment, Output::discarded);
    const PlainRun bare =
        runPlain({settings.mvgen}, inputPath, baseEnvironment(), Output::discarded);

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
    std::size_t terminalWrites = 0, otherWrites = 0;
    // Waits for input that may block (a peek with no timeout is none), and
    // waits for the terminal to take output.
    std::size_t waits = 0, outputWaits = 0;
    // Characters typed at the end of an answer, those of them echoed with
    // one write and nothing else before the next wait, and the system calls
    // they took, from the wait for each to the wait for the next.
    std::size_t typedCharacters = 0, echoedAlone = 0, callsForTyped = 0;
};

bool startsWith(const std::string& line, std::string_view prefix) {
    return line.rfind(prefix, 0) == 0;
}

// The timeout of a traced `poll([...], n, timeout) = ...`.
long pollTimeoutOf(const std::string& line) {
    const std::size_t fds = line.find("], ");
    const std::size_t count = fds == std::string::npos ? fds : line.find(", ", fds + 3);
    return count == std::string::npos ? -1 : std::strtol(line.c_str() + count + 2, nullptr, 10);
}

// A read of one printable character from the terminal: `read(0, "a", ...) = 1`.
bool readOneCharacter(const std::string& line) {
    return startsWith(line, "read(0, \"") && line.size() > 10 && line[10] == '"' &&
           line[9] != '\\' && line.size() > 3 && line.compare(line.size() - 3, 3, "= 1") == 0;
}

bool isInputWait(const std::string& call) {
    return startsWith(call, "poll([{fd=0,") || startsWith(call, "read(0,");
}

// Counts one traced call by its kind; `polled`: the call before looked at
// the input.
void countCall(const std::string& line, bool polled, CallsResult& result) {
    const bool inputPoll = startsWith(line, "poll([{fd=0,");
    if (startsWith(line, "write(1,") || startsWith(line, "writev(1,")) {
        ++result.terminalWrites;
    } else if (startsWith(line, "write(") || startsWith(line, "writev(") ||
               startsWith(line, "pwrite64(")) {
        ++result.otherWrites;
    } else if (startsWith(line, "poll([{fd=1,")) {
        ++result.outputWaits;
    } else if ((inputPoll && pollTimeoutOf(line) != 0) ||
               (startsWith(line, "read(0,") && !polled)) {
        ++result.waits;  // a poll, or a read that blocks and so is the wait itself
    }
}

// Counts the calls that the typed character read at lines[at] took: the
// wait that saw the key, the read, and what follows it up to the next wait.
void countTypedCharacter(const std::vector<std::string>& lines, std::size_t at, bool polled,
                         CallsResult& result) {
    ++result.typedCharacters;
    const bool echoedAlone = at + 2 < lines.size() && startsWith(lines[at + 1], "write(1,") &&
                             isInputWait(lines[at + 2]);
    if (echoedAlone) ++result.echoedAlone;
    std::size_t calls = polled ? 2 : 1;
    for (std::size_t next = at + 1; next < lines.size() && !isInputWait(lines[next]); ++next)
        ++calls;
    result.callsForTyped += calls;
}

CallsResult measureCalls() {
    CallsResult result;
    if (access("/usr/bin/strace", X_OK) != 0) return result;
    const std::string tracePath = workDirectory + "/calls.trace";
    // Every system call, with a few bytes of the data.
    Terminal t = startInTerminal(
        {"/usr/bin/strace", "-qq", "-s", "4", "-o", tracePath, settings.mvgen}, baseEnvironment());
    settleStart(t, settings.mvgen, Watched::tracersChild);
    typeAnswers(t, typicalRun());
    settle(t);
    finish(t);
    std::ifstream trace(tracePath);
    std::vector<std::string> lines;
    for (std::string line; std::getline(trace, line);) lines.push_back(line);
    bool polled = false;  // the call before looked at the input
    for (std::size_t i = 0; i < lines.size(); ++i) {
        countCall(lines[i], polled, result);
        if (readOneCharacter(lines[i])) countTypedCharacter(lines, i, polled, result);
        polled = startsWith(lines[i], "poll([{fd=0,");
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

// Keys whose bytes arrive 100 ms apart (a slow or congested network) must
// write what the same keys write when their bytes come at once; a lone Esc
// must still erase the line within 150 ms.
constexpr int slowLineByteGapMs = 100;
constexpr double loneEscapeTargetMs = 150;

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
            std::this_thread::sleep_for(std::chrono::milliseconds(slowLineByteGapMs));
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

// ---------------------------------------------------------------- 7. break on a slow line

// The terminal tells the line's speed and its output is read at that pace.
// The break key is pressed once the introduction (the screen after the
// title) has begun to arrive, after a given number of its bytes; the time
// runs until "*Break*" has arrived.
struct SlowBreakResult {
    bool seen = false;
    double ms = 0;
    bool questionCame = false;  // the introduction's last line, before "*Break*"
};

constexpr long slowBreakSpeeds[] = {1200, 2400};
// Of the introduction's 700-odd bytes.
constexpr std::size_t slowBreakAfterBytes[] = {20, 115, 250, 365, 480};
constexpr double slowBreakTargetMs = 500;  // at 1200 bits/s

SlowBreakResult measureSlowBreak(long bitsPerSecond, std::size_t afterBytes) {
    SlowBreakResult result;
    Terminal t = startInTerminal({settings.mvgen}, baseEnvironment(), bitsPerSecond);
    const auto limit = std::chrono::seconds(60);
    const bool atTitle = readAtLinePace(
        t, bitsPerSecond,
        [](std::string_view out) {
            return out.find("Press any key to continue...") != std::string_view::npos;
        },
        limit);
    if (!atTitle) {
        finish(t);
        return result;
    }
    sendBytes(t, " ");
    const std::size_t screen = t.output.size();
    readAtLinePace(
        t, bitsPerSecond,
        [screen, afterBytes](std::string_view out) { return out.size() >= screen + afterBytes; },
        limit);
    const auto start = Clock::now();
    sendBytes(t, "\x1c");
    result.seen = readAtLinePace(
        t, bitsPerSecond,
        [](std::string_view out) { return out.find("*Break*") != std::string_view::npos; }, limit);
    result.ms = milliseconds(Clock::now() - start);
    result.questionCame = t.output.find("Let's begin", screen) < t.output.find("*Break*");
    finish(t);
    return result;
}

// ---------------------------------------------------------------- 9. key flood

// A caller who sends and never reads: at the name prompt, 16 MiB of keys go
// in while mvgen's output is left unread, then the break key. The peak
// resident memory (VmHWM) is read before the call ends.
struct FloodResult {
    long peakKb = -1;
    bool broke = false;  // "*Break*" and the acknowledgement came
};

constexpr std::size_t floodBytes = std::size_t{16} << 20;
constexpr long floodTargetKb = 4096;

long peakResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (startsWith(line, "VmHWM:")) return std::stol(line.substr(6));
    }
    return -1;
}

// Writes the whole of `bytes` without reading what comes back.
void sendUnread(Terminal& t, std::string_view bytes) {
    while (!bytes.empty() && !reap(t)) {
        pollfd p{t.master, POLLOUT, 0};
        if (poll(&p, 1, 1000) <= 0) continue;
        const ssize_t put = write(t.master, bytes.data(), bytes.size());
        if (put > 0) bytes.remove_prefix(static_cast<std::size_t>(put));
    }
}

FloodResult measureFlood(const std::string& before, const std::string& unit) {
    FloodResult result;
    Terminal t = startInTerminal({settings.mvgen}, baseEnvironment());
    settleStart(t, settings.mvgen);
    std::vector<std::string> answers;
    for (const Step& step : typicalSteps) {
        if (step.part != "title" && step.part != "gate") break;
        answers.push_back(step.answer);
    }
    typeAnswers(t, answers);
    if (!before.empty()) sendKeys(t, {before});
    std::string chunk;
    while (chunk.size() + unit.size() <= 65536) chunk += unit;
    const std::size_t start = t.output.size();
    for (std::size_t sent = 0; sent < floodBytes; sent += chunk.size()) sendUnread(t, chunk);
    sendUnread(t, "\x1c");
    const auto end = Clock::now() + std::chrono::seconds(60);
    while (t.output.find("Hit any key", start) == std::string::npos && Clock::now() < end &&
           !reap(t)) {
        pollfd p{t.master, POLLIN, 0};
        poll(&p, 1, 100);
        drain(t);
    }
    result.peakKb = peakResidentKb(t.pid);
    result.broke = t.output.find("*Break*", start) < t.output.find("Hit any key", start);
    finish(t);
    return result;
}

std::string machine() {
    std::ifstream cpu("/proc/cpuinfo");
    std::string line;
    std::string model = "unknown CPU";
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
                "                   [--typical-run PATH] [--samples N] [--runs N] [--refusals N]\n"
                "                   [--only 12345679]\n");
}

// A count given on the command line; false unless it is a whole number
// from 1 on.
bool parseCount(const char* text, long& count) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 1) return false;
    count = value;
    return true;
}

// False on an argument it does not know or a count that is not one.
bool parseArguments(int argc, char** argv) {
    const std::vector<std::pair<std::string_view, std::string*>> texts = {
        {"--mvgen", &settings.mvgen},
        {"--echo", &settings.echo},
        {"--heap-shim", &settings.heapShim},
        {"--typical-run", &settings.typicalRun},
        {"--only", &settings.only}};
    const std::vector<std::pair<std::string_view, long*>> counts = {
        {"--samples", &settings.latencySamples},
        {"--runs", &settings.wallRuns},
        {"--refusals", &settings.refusals}};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string_view option = argv[i];
        const char* value = argv[i + 1];
        bool known = false;
        for (const auto& [name, text] : texts) {
            if (option == name) *text = value;
            known = known || option == name;
        }
        for (const auto& [name, count] : counts) {
            if (option == name && !parseCount(value, *count)) return false;
            known = known || option == name;
        }
        if (!known) return false;
    }
    return argc % 2 == 1;
}

void printWire() {
    const WireResult wire = measureWire();
    std::printf("1. Wire bytes of the typical run, typed key by key (%zu keys)\n", wire.keys);
    std::printf("   bound, blanks sent: %zu characters + 2 x %zu line breaks + 6 x %zu cleared "
                "screens = %zu\n",
                wire.screens.characters, wire.screens.lineBreaks, wire.screens.clears,
                wire.screens.bound());
    std::printf("   bound, cursor-forward runs (blanks on a blank row as the cheaper of them and"
                " ESC [ n C; none at a line's end): %zu\n",
                wire.forwardBound);
    for (const WireRun& run : wire.runs) {
        const double blanksRatio =
            static_cast<double>(run.bytes) / static_cast<double>(wire.screens.bound());
        const double forwardRatio =
            static_cast<double>(run.bytes) / static_cast<double>(wire.forwardBound);
        // The target is set on xterm; the others are shown beside it.
        const std::string target =
            run.term == wireTerminals.front()
                ? std::string(" (target <= 1.01: ") + verdict(forwardRatio <= 1.01) + ")"
                : "";
        std::printf("   TERM=%-6s mvgen wrote %zu bytes%s: %.3f x the blanks bound, %.3f x the"
                    " cursor-forward bound%s\n",
                    run.term.c_str(), run.bytes, run.completed ? "" : " (run DID NOT COMPLETE)",
                    blanksRatio, forwardRatio, target.c_str());
    }
    std::printf("\n");
}

// The terminals the editing figure is taken on: an xterm, and a VT100,
// which has no insert or delete character and no absolute column. The
// lower bound counts an xterm's sequences, so it stands beside the first.
const std::vector<std::string> editingTerminals = {"xterm", "vt100"};

// Overtype on the three kinds of caller's terminal: an xterm, a VT100 (no
// insert or delete character) and one without TERM.
void printOvertype() {
    const std::size_t xterm = measureOvertype("xterm", Editor::mvgen).mvgenBytes;
    const std::size_t vt100 = measureOvertype("vt100", Editor::mvgen).mvgenBytes;
    const std::size_t none = measureOvertype("", Editor::mvgen).mvgenBytes;
    // Readline's insert of one character on a VT100, the editing table's
    // fourth row there.
    Terminal r =
        startInTerminal({"/bin/bash", "--norc", "--noprofile", "-c", "read -e -p \"Name: \" x"},
                        environmentFor("vt100"));
    settleStart(r, "/usr/bin/bash");
    std::vector<std::string> setUp = eachCharacter(longAnswer());
    setUp.emplace_back("\x01");
    for (int i = 0; i < 10; ++i) setUp.emplace_back("\x06");
    sendKeys(r, setUp);
    const std::size_t readlineInsert = sendKeys(r, {"X"});
    finish(r);
    std::printf("2b. Overtype of 10 characters over the middle of a 200-character answer\n");
    std::printf("   TERM=xterm %zu bytes, no TERM %zu bytes (target <= 12: %s)\n", xterm, none,
                verdict(xterm <= 12 && none <= 12));
    std::printf("   TERM=vt100 %zu bytes; readline's insert of one character there %zu "
                "(target: no more: %s)\n\n",
                vt100, readlineInsert, verdict(vt100 <= readlineInsert));
}

void printEditing() {
    for (const std::string& term : editingTerminals) {
        const bool bounded = term == editingTerminals.front();
        const EditingResult editing = measureEditing(term);
        std::printf("2. Bytes per editing operation on a 200-character answer (line starts in "
                    "column 7), TERM=%s\n",
                    term.c_str());
        std::printf("   %-28s %8s %9s %12s\n", "operation", "mvgen", "readline",
                    bounded ? "lower bound" : "");
        std::size_t mvgenSeven = 0;
        std::size_t readlineSeven = 0;
        std::size_t boundSeven = 0;
        bool eachAtMost = true;
        for (std::size_t i = 0; i < editing.operations.size(); ++i) {
            const Operation& op = editing.operations[i];
            const std::string bound = bounded ? std::to_string(op.lowerBound) : "";
            std::printf("   %-28s %8zu %9zu %12s\n", op.name.c_str(), op.mvgenBytes,
                        op.readlineBytes, bound.c_str());
            if (i == 0) continue;
            mvgenSeven += op.mvgenBytes;
            readlineSeven += op.readlineBytes;
            boundSeven += static_cast<std::size_t>(op.lowerBound);
            eachAtMost = eachAtMost && op.mvgenBytes <= op.readlineBytes;
        }
        const double editRatio =
            static_cast<double>(mvgenSeven) / static_cast<double>(readlineSeven);
        const std::string boundSum = bounded ? std::to_string(boundSeven) : "";
        std::printf("   %-28s %8zu %9zu %12s\n", "the eight after typing", mvgenSeven,
                    readlineSeven, boundSum.c_str());
        // The target is set on xterm; the VT100's figure stands beside it.
        const std::string target =
            bounded ? std::string(" (target <= 0.75: ") + verdict(editRatio <= 0.75) + ")" : "";
        std::printf("   mvgen / readline: %.3f%s; each operation <= readline's: %s\n", editRatio,
                    target.c_str(), verdict(eachAtMost));
        std::string expected = longAnswer();
        expected.erase(10, 1);
        std::printf("   readline took the keys as meant: %s\n\n",
                    editing.readlineValue == expected ? "yes" : "NO (its figures are suspect)");
    }
    printOvertype();
}

void printLatency() {
    const LatencyResult latency = measureLatency();
    const double latencyRatio = latency.mvgenUs / latency.echoUs;
    std::printf("3. Key-to-echo latency, median of %d keys each, interleaved\n", latency.samples);
    std::printf("   mvgen %.1f us, raw echo %.1f us: ratio %.3f (target <= 1.05: %s)\n",
                latency.mvgenUs, latency.echoUs, latencyRatio, verdict(latencyRatio <= 1.05));
    std::printf("   median of the ratios key by key (each key against the echo program's next"
                " to it): %.3f\n\n",
                latency.pairedRatio);
}

// The same runs in a directory on a tmpfs, where the form's flush to the
// medium (fsync of the form and of its directory) costs nothing: what is
// left is the program's own start, interview and end. Empty when there is
// no /dev/shm to write in.
std::optional<ScriptedResult> measureScriptedInMemory() {
    char pattern[] = "/dev/shm/mvgen-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return std::nullopt;
    const std::string onDisk = workDirectory;
    workDirectory = pattern;
    const ScriptedResult inMemory = measureScripted();
    workDirectory = onDisk;
    std::filesystem::remove_all(pattern);
    return inMemory;
}

void printScripted() {
    const ScriptedResult scripted = measureScripted();
    const std::optional<ScriptedResult> inMemory = measureScriptedInMemory();
    const double wallRatio = scripted.mvgenFreshMs / scripted.trueMs;
    const double replacingRatio = scripted.mvgenReplacingMs / scripted.trueMs;
    std::printf("4. Whole typical run with redirected input, median of %d interleaved runs each\n",
                scripted.runs);
    std::printf("   /bin/true %.3f ms\n", scripted.trueMs);
    std::printf(
        "   mvgen, creating the form: %.3f ms (exit status %d): ratio %.2f (target <= 2: %s)\n",
        scripted.mvgenFreshMs, scripted.status, wallRatio, verdict(wallRatio <= 2.0));
    std::printf("   mvgen, replacing the form of the run before: %.3f ms: ratio %.2f\n",
                scripted.mvgenReplacingMs, replacingRatio);
    if (inMemory) {
        const double memoryRatio = inMemory->mvgenFreshMs / inMemory->trueMs;
        std::printf("   the same in a directory on tmpfs (no cost to flush the form to the medium):"
                    " mvgen %.3f ms, /bin/true %.3f ms: ratio %.2f (target <= 1.5: %s)\n",
                    inMemory->mvgenFreshMs, inMemory->trueMs, memoryRatio,
                    verdict(memoryRatio <= 1.5));
    }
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
            refused.c_str(), what.c_str(), few.peak, settings.refusals, many.peak, few.allocations,
            many.allocations, few.maxRssKb, many.maxRssKb, few.status, many.status);
        flat = flat && few.peak == many.peak && few.peak > 0;
    }
    std::printf("   heap flat over re-asks: %s\n\n", verdict(flat));
}

void printCalls() {
    const CallsResult calls = measureCalls();
    if (calls.available) {
        std::printf("5. System calls of the typical run typed key by key (strace)\n");
        std::printf(
            "   writes to the terminal %zu, input waits %zu (target writes <= waits + 3: %s);"
            " waits for the terminal to take output %zu; writes to the form file %zu\n",
            calls.terminalWrites, calls.waits, verdict(calls.terminalWrites <= calls.waits + 3),
            calls.outputWaits, calls.otherWrites);
        const double perKey = calls.typedCharacters == 0
                                  ? 0
                                  : static_cast<double>(calls.callsForTyped) /
                                        static_cast<double>(calls.typedCharacters);
        std::printf(
            "   characters typed %zu, of them echoed with one write and no other call before"
            " the next wait: %zu; system calls a character, from its wait to the next: %.2f"
            " (no target: figure 3 tells what they cost)\n\n",
            calls.typedCharacters, calls.echoedAlone, perKey);
    } else {
        std::printf("5. System calls: strace is not installed (bench/run installs it)\n\n");
    }
}

void printSlowLine() {
    const SlowLineResult slow = measureSlowLine();
    std::printf("6. Slow line: key sequences with %d ms between their bytes\n", slowLineByteGapMs);
    std::printf("   %d of %d decoded as their keys; a lone Esc erased the line%s after %.1f ms"
                " (target < %.0f ms: %s)\n",
                slow.decoded, slow.sequences, slow.escapeErased ? "" : " (NOT SEEN)", slow.escapeMs,
                loneEscapeTargetMs,
                verdict(slow.decoded == slow.sequences && slow.escapeErased &&
                        slow.escapeMs < loneEscapeTargetMs));
}

void printSlowBreak() {
    std::printf("7. Break key on a slow line (the terminal tells the speed, its output read at"
                " it), pressed after %zu to %zu bytes of a screen\n",
                slowBreakAfterBytes[0], std::end(slowBreakAfterBytes)[-1]);
    for (const long speed : slowBreakSpeeds) {
        std::vector<double> times;
        int unseen = 0;
        int questions = 0;
        for (const std::size_t after : slowBreakAfterBytes) {
            const SlowBreakResult run = measureSlowBreak(speed, after);
            times.push_back(run.ms);
            unseen += run.seen ? 0 : 1;
            questions += run.questionCame ? 1 : 0;
        }
        std::sort(times.begin(), times.end());
        std::printf("   %4ld bits/s: key to \"*Break*\" median %.0f ms, slowest %.0f ms;"
                    " the rest of the screen came first in %d of %zu",
                    speed, times[times.size() / 2], times.back(), questions, times.size());
        if (unseen > 0) std::printf(" (\"*Break*\" NOT SEEN in %d)", unseen);
        if (speed == slowBreakSpeeds[0]) {
            std::printf(" (target < %.0f ms: %s)", slowBreakTargetMs,
                        verdict(unseen == 0 && times.back() < slowBreakTargetMs));
        }
        std::printf("\n");
    }
}

void printFlood() {
    std::printf("9. Peak memory (VmHWM) under 16 MiB of keys sent at the name prompt with"
                " nothing read, then the break key\n");
    const std::pair<const char*, std::pair<std::string, std::string>> floods[] = {
        {"plain keys", {"", "a"}},
        {"edits (an insert at the start of a 200-character answer and a Del)",
         {std::string(200, 'a') + keyHome, "x" + keyDelete}}};
    for (const auto& [kind, keys] : floods) {
        const FloodResult flood = measureFlood(keys.first, keys.second);
        std::printf("   %s: %ld KiB%s (target <= %ld KiB: %s)\n", kind, flood.peakKb,
                    flood.broke ? "" : " (the break NOT SEEN)", floodTargetKb,
                    verdict(flood.broke && flood.peakKb >= 0 && flood.peakKb <= floodTargetKb));
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!parseArguments(argc, argv)) {
        usage();
        return 2;
    }
    char pattern[] = "/tmp/mvgen-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        perror("mkdtemp");
        return 2;
    }
    workDirectory = pattern;
    typicalSteps = readSteps(settings.typicalRun);
    char resolved[4096];
    for (std::string* path : {&settings.mvgen, &settings.echo, &settings.heapShim}) {
        if (realpath(path->c_str(), resolved) != nullptr) *path = resolved;
    }

    std::printf("mvgen-bench on %s\nmvgen: %s\n\n", machine().c_str(), settings.mvgen.c_str());

    const std::vector<std::pair<char, void (*)()>> figures = {
        {'1', printWire},  {'2', printEditing},  {'3', printLatency},   {'4', printScripted},
        {'5', printCalls}, {'6', printSlowLine}, {'7', printSlowBreak}, {'9', printFlood}};
    for (const auto& [number, print] : figures) {
        if (settings.only.find(number) != std::string::npos) print();
    }

    std::error_code ignored;
    std::filesystem::remove_all(workDirectory, ignored);
    return 0;
}
