#pragma once

// The failure report's words: the codes, their texts, the report's line and
// how the host's error numbers map to the codes. Pure: the console writes
// the report and ends the program (reportFailure in console.hpp).

#include <string>
#include <string_view>

namespace mvgen {

enum class FailureCode : int {
    deviceFault = 25,
    deviceIoError = 57,
    diskFull = 61,
    inputPastEndOfFile = 62,
    tooManyFiles = 67,
    deviceUnavailable = 68,
    permissionDenied = 70,
    diskNotReady = 71,
    diskMediaError = 72,
    pathFileAccessError = 75,
    pathNotFound = 76,
};

// The fixed text of a failure code; "Unprintable error" for a code without one.
std::string_view failureText(int code);

// The report's one line without its line breaks:
// "<text> in module MVGEN    at address <location>".
std::string failureReportLine(FailureCode code, std::string_view location);

// The report's line cut to fit a row of `width` columns: the location loses
// its end when the whole line would not fit.
std::string failureReportRow(FailureCode code, std::string_view location, int width);

enum class FileOperation { create, write, close };
// Names a host error (an errno value) of a file operation by its failure code.
FailureCode failureForError(FileOperation operation, int errorNumber);

}  // namespace mvgen
