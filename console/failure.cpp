/*
 * Turns failure codes into a one-line report and host errno values into failure codes. A code from
 * failureForError can go straight to failureReportLine, or to failureReportRow where the line has
 * a width to fit. Both take their wording from failureText, and no state is kept between calls.
 */
#include "console/failure.hpp"

#include <cerrno>
#include <cstddef>
#include <string>

namespace mvgen {

std::string_view failureText(int code) {
    switch (static_cast<FailureCode>(code)) {
    case FailureCode::deviceFault: return "Device fault";
    case FailureCode::deviceIoError: return "Device I/O error";
    case FailureCode::diskFull: return "Disk full";
    case FailureCode::inputPastEndOfFile: return "Input past end of file";
    case FailureCode::tooManyFiles: return "Too many files";
    case FailureCode::deviceUnavailable: return "Device unavailable";
    case FailureCode::permissionDenied: return "Permission denied";
    case FailureCode::diskNotReady: return "Disk not ready";
    case FailureCode::diskMediaError: return "Disk-media error";
    case FailureCode::pathFileAccessError: return "Path/File access error";
    case FailureCode::pathNotFound: return "Path not found";
    }
    // FailureCode has int as its fixed underlying type, so the cast accepts any int; one without
    // an enumerator matches no case and ends here.
    return "Unprintable error";
}

std::string failureReportLine(FailureCode code, std::string_view location) {
    std::string line(failureText(static_cast<int>(code)));
    line += " in module MVGEN    at address ";
    line += location;
    return line;
}

std::string failureReportRow(FailureCode code, std::string_view location, int width) {
    // An empty location measures the fixed part: 40 characters for diskFull, so a width of 80
    // leaves 40 for the location. At width 30 the room is 0, and the fixed part still comes back
    // whole, wider than the row.
    const std::size_t fixed = failureReportLine(code, "").size();
    const auto columns = static_cast<std::size_t>(width > 0 ? width : 0);
    const std::size_t room = fixed < columns ? columns - fixed : 0;
    return failureReportLine(code, location.substr(0, room));
}

FailureCode failureForError(FileOperation operation, int errorNumber) {
    switch (errorNumber) {
    case EACCES:
    case EISDIR:
    case EPERM: return FailureCode::pathFileAccessError;
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN: return FailureCode::permissionDenied;
    case ENOENT:
    case ENOTDIR: return FailureCode::pathNotFound;
    case EIO: return FailureCode::deviceIoError;
    case ENXIO:
    case ENODEV: return FailureCode::deviceUnavailable;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        // At creation a full medium means no room for the new entry.
        return operation == FileOperation::create ? FailureCode::tooManyFiles
                                                  : FailureCode::diskFull;
    case EMFILE:
    case ENFILE: return FailureCode::tooManyFiles;
    default: break;
    }
    // An unlisted number is judged by the operation alone; write and close share one code.
    return operation == FileOperation::create ? FailureCode::tooManyFiles
                                              : FailureCode::pathFileAccessError;
}

}  // namespace mvgen
