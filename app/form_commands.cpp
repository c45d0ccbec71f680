#include "app/form_commands.hpp"

#include <langinfo.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "form/form_reader.hpp"
#include "form/load_form.hpp"

namespace mvgen {

namespace {

// Forms are checked against the encoding of the user's locale.
TextEncoding localeEncoding() {
    (void)std::setlocale(LC_CTYPE, "");
    return std::string_view(nl_langinfo(CODESET)) == "UTF-8" ? TextEncoding::utf8
                                                             : TextEncoding::singleByte;
}

// "FILE:LINE: problem", the way compilers report, for editors to jump to.
std::string located(const std::string& file, const FormProblem& problem) {
    return file + ":" + std::to_string(problem.line) + ": " + problem.message;
}

// "-" names standard input, as for other tools that read files.
LoadedForm loadNamedForm(const std::string& file) {
    return file == "-" ? loadFormFromStandardInput() : loadFormFile(file);
}

bool checkForm(const std::string& file, TextEncoding encoding, CheckOutput output) {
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
    const FormReading reading = readForm(loaded.bytes, encoding);
    if (!report) return reading.problems.empty();
    for (const FormProblem& problem : reading.problems) {
        std::printf("%s\n", located(file, problem).c_str());
    }
    if (!reading.problems.empty()) return false;
    std::printf("%s: ok (%s, %zu lines)\n", file.c_str(), reading.formType.c_str(),
                reading.lineCount);
    return true;
}

}  // namespace

int checkForms(const std::vector<std::string>& files, CheckOutput output) {
    const TextEncoding encoding = localeEncoding();
    bool allGood = true;
    for (const std::string& file : files) allGood = checkForm(file, encoding, output) && allGood;
    return allGood ? 0 : 1;
}

std::optional<ApplicationRecord> earlierAnswers(const std::string& file) {
    const TextEncoding encoding = localeEncoding();
    const LoadedForm loaded = loadFormFile(file);
    if (loaded.fault != LoadFault::none) {
        (void)std::fprintf(stderr, "mvgen: %s: %s\n", file.c_str(),
                           describeLoadFault(loaded).c_str());
        return std::nullopt;
    }
    FormReading reading = readForm(loaded.bytes, encoding);
    // The first problem is enough to refuse the form; --check lists all.
    if (!reading.problems.empty()) {
        (void)std::fprintf(stderr, "mvgen: %s\n", located(file, reading.problems.front()).c_str());
        return std::nullopt;
    }
    return std::move(reading.record);
}

}  // namespace mvgen
