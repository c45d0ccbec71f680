#include "app/form_commands.hpp"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "form/form_reader.hpp"
#include "form/load_form.hpp"

namespace mvgen {

namespace {

// "FILE:LINE: problem", the way compilers report, for editors to jump to.
std::string located(const std::string& file, const FormProblem& problem) {
    return file + ":" + std::to_string(problem.line) + ": " + problem.message;
}

// "-" names standard input, as for other tools that read files.
LoadedForm loadNamedForm(const std::string& file) {
    return file == "-" ? loadFormFromStandardInput() : loadFormFile(file);
}

bool checkForm(const std::string& file, TextRules rules, CheckOutput output) {
    const bool report = output == CheckOutput::report;
    const LoadedForm loaded = loadNamedForm(file);
    if (loaded.fault != LoadFault::none) {
        // About the file, not the form: the way tools report a file.
        if (report) {
            (void)std::fprintf(stderr, "mvgen: %s: %s\n", file.c_str(),
                               describeLoadFault(loaded).c_str());
        }
        return false;
    }
    const FormReading reading = readForm(loaded.bytes, rules);
    if (!report) return reading.problems.empty();
    if (reading.note) {
        std::printf("%s:%zu: %s\n", file.c_str(), reading.note->line,
                    reading.note->message.c_str());
    }
    for (const FormProblem& problem : reading.problems) {
        std::printf("%s\n", located(file, problem).c_str());
    }
    if (!reading.problems.empty()) return false;
    std::printf("%s: ok (%s, %zu lines)\n", file.c_str(), reading.formType.c_str(),
                reading.lineCount);
    return true;
}

}  // namespace

int checkForms(const std::vector<std::string>& files, CheckOutput output, TextRules rules) {
    bool allGood = true;
    for (const std::string& file : files) allGood = checkForm(file, rules, output) && allGood;
    return allGood ? 0 : 1;
}

std::optional<ApplicationRecord> earlierAnswers(const std::string& file, TextRules rules) {
    const LoadedForm loaded = loadFormFile(file);
    if (loaded.fault != LoadFault::none) {
        (void)std::fprintf(stderr, "mvgen: %s: %s\n", file.c_str(),
                           describeLoadFault(loaded).c_str());
        return std::nullopt;
    }
    FormReading reading = readForm(loaded.bytes, rules);
    // The first problem is enough to refuse the form; --check lists all.
    if (!reading.problems.empty()) {
        (void)std::fprintf(stderr, "mvgen: %s\n", located(file, reading.problems.front()).c_str());
        return std::nullopt;
    }
    return std::move(reading.record);
}

}  // namespace mvgen
