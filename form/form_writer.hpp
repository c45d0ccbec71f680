#pragma once

// Writing the application form file.

#include <string>
#include <vector>

#include "console/failure.hpp"
#include "form/form_file.hpp"

namespace mvgen {

struct FormWrite {
    enum class Outcome {
        written,  // the form stands under its name
        failed,   // a file operation failed: `code` at `location`
        stopped,  // `stopRequested` said so between two steps
    };
    Outcome outcome = Outcome::written;
    FailureCode code = FailureCode::deviceFault;
    // Where, as the failure report names it: "write line 8 of APPLY.FRM".
    std::string location;
};

// Creates or replaces the form `name` in the current directory with
// `lines`, each ended by CR LF. Before each line, and before the new file
// takes the name, `stopRequested` may stop the write. Unless the outcome is
// `written`, the form that stood there stays as it was and the new file is
// discarded.
FormWrite writeFormFile(const std::string& name, const std::vector<std::string>& lines,
                        const FormFileCalls& calls, bool (*stopRequested)());

}  // namespace mvgen
