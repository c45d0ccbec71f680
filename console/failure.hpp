#pragma once

// The failure report: the program's one way of telling that the file system
// or the input failed in a way no answer can repair.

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

// Writes the report on a row of its own and ends through abortProgram.
[[noreturn]] void reportFailure(FailureCode code, std::string_view location);

enum class FileOperation { create, write, close };
// Names a host error (an errno value) of a file operation by its failure code.
FailureCode failureForError(FileOperation operation, int errorNumber);

}  // namespace mvgen
