// The failure report: the texts of the codes, the report's line,
// and how the host's error numbers map to the codes.

#include <gtest/gtest.h>

#include <cerrno>
#include <limits>
#include <string>
#include <string_view>

#include "console/failure.hpp"

namespace mvgen {
namespace {

// The eleven codes that have a text, each with its text as the failure
// report shows it; every other code has none.
struct TextCase {
    int code;
    std::string_view text;
};

constexpr TextCase textCases[] = {
    {25, "Device fault"},           {57, "Device I/O error"}, {61, "Disk full"},
    {62, "Input past end of file"}, {67, "Too many files"},   {68, "Device unavailable"},
    {70, "Permission denied"},      {71, "Disk not ready"},   {72, "Disk-media error"},
    {75, "Path/File access error"}, {76, "Path not found"},
};

std::string_view expectedText(int code) {
    for (const TextCase& c : textCases) {
        if (c.code == code) return c.text;
    }
    return "Unprintable error";
}

TEST(FailureText, TheElevenCodesHaveTheirTextsAndNoOtherCodeHasOne) {
    for (int code = -1; code <= 1000; ++code) {
        EXPECT_EQ(failureText(code), expectedText(code)) << "code " << code;
    }
    EXPECT_EQ(failureText(100000), "Unprintable error");
    EXPECT_EQ(failureText(std::numeric_limits<int>::min()), "Unprintable error");
}

// The report stands on one row: a location too long for it loses its end,
// and the fixed words are never cut.
TEST(FailureReportRow, ALongLocationIsCutToTheRow) {
    const std::string location = "write line 8 of " + std::string(30, 'F');
    const std::string full = failureReportLine(FailureCode::deviceIoError, location);
    ASSERT_GT(full.size(), 80U);
    EXPECT_EQ(failureReportRow(FailureCode::deviceIoError, location, 80), full.substr(0, 80));
    EXPECT_EQ(failureReportRow(FailureCode::deviceIoError, "close X", 80),
              failureReportLine(FailureCode::deviceIoError, "close X"));
    EXPECT_EQ(failureReportRow(FailureCode::deviceIoError, location, 10),
              failureReportLine(FailureCode::deviceIoError, ""));
}

TEST(FailureReportLine, ExactText) {
    EXPECT_EQ(failureReportLine(FailureCode::diskFull, "X"),
              "Disk full in module MVGEN    at address X");
    // The module name field: "MVGEN" and three blanks, then " at address ".
    const std::string line =
        failureReportLine(FailureCode::pathFileAccessError, "writeApplicationForm, form");
    EXPECT_EQ(line,
              "Path/File access error in module MVGEN    at address writeApplicationForm, form");
    EXPECT_EQ(failureReportLine(FailureCode::inputPastEndOfFile, "promptAnswer, gate"),
              "Input past end of file in module MVGEN    at address promptAnswer, gate");
    EXPECT_EQ(failureReportLine(FailureCode::diskFull, ""),
              "Disk full in module MVGEN    at address ");
}

TEST(FailureReportLine, UnprintableCode) {
    EXPECT_EQ(failureReportLine(static_cast<FailureCode>(99), "X"),
              "Unprintable error in module MVGEN    at address X");
}

struct ErrorCase {
    FileOperation operation;
    int error;
    FailureCode code;
    const char* what;
};

const ErrorCase errorCases[] = {
    // Access refused: a read-only file, a directory of that name.
    {FileOperation::create, EACCES, FailureCode::pathFileAccessError, "create EACCES"},
    {FileOperation::create, EISDIR, FailureCode::pathFileAccessError, "create EISDIR"},
    {FileOperation::write, EACCES, FailureCode::pathFileAccessError, "write EACCES"},
    {FileOperation::create, EPERM, FailureCode::pathFileAccessError, "create EPERM"},
    // Write-protected medium, a file locked or in use.
    {FileOperation::create, EROFS, FailureCode::permissionDenied, "create EROFS"},
    {FileOperation::create, ETXTBSY, FailureCode::permissionDenied, "create ETXTBSY"},
    {FileOperation::create, EBUSY, FailureCode::permissionDenied, "create EBUSY"},
    {FileOperation::write, EROFS, FailureCode::permissionDenied, "write EROFS"},
    // No handle free, no room for a new entry.
    {FileOperation::create, EMFILE, FailureCode::tooManyFiles, "create EMFILE"},
    {FileOperation::create, ENFILE, FailureCode::tooManyFiles, "create ENFILE"},
    {FileOperation::create, ENOSPC, FailureCode::tooManyFiles, "create ENOSPC"},
    {FileOperation::create, EDQUOT, FailureCode::tooManyFiles, "create EDQUOT"},
    // The current directory is gone.
    {FileOperation::create, ENOENT, FailureCode::pathNotFound, "create ENOENT"},
    {FileOperation::create, ENOTDIR, FailureCode::pathNotFound, "create ENOTDIR"},
    // A full medium while writing or closing.
    {FileOperation::write, ENOSPC, FailureCode::diskFull, "write ENOSPC"},
    {FileOperation::write, EDQUOT, FailureCode::diskFull, "write EDQUOT"},
    {FileOperation::write, EFBIG, FailureCode::diskFull, "write EFBIG"},
    {FileOperation::close, ENOSPC, FailureCode::diskFull, "close ENOSPC"},
    {FileOperation::close, EDQUOT, FailureCode::diskFull, "close EDQUOT"},
    {FileOperation::close, EFBIG, FailureCode::diskFull, "close EFBIG"},
    // Hardware.
    {FileOperation::create, EIO, FailureCode::deviceIoError, "create EIO"},
    {FileOperation::write, EIO, FailureCode::deviceIoError, "write EIO"},
    {FileOperation::close, EIO, FailureCode::deviceIoError, "close EIO"},
    {FileOperation::create, ENXIO, FailureCode::deviceUnavailable, "create ENXIO"},
    {FileOperation::create, ENODEV, FailureCode::deviceUnavailable, "create ENODEV"},
    // Anything else: creation fails as "Too many files" (the catch-all
    // for creation), writing as a refused access.
    {FileOperation::create, ENAMETOOLONG, FailureCode::tooManyFiles, "create ENAMETOOLONG"},
    {FileOperation::create, ELOOP, FailureCode::tooManyFiles, "create ELOOP"},
    {FileOperation::write, EBADF, FailureCode::pathFileAccessError, "write EBADF"},
    {FileOperation::close, EINVAL, FailureCode::pathFileAccessError, "close EINVAL"},
};

TEST(FailureForError, Table) {
    for (const ErrorCase& c : errorCases) {
        EXPECT_EQ(static_cast<int>(failureForError(c.operation, c.error)), static_cast<int>(c.code))
            << c.what;
    }
}

}  // namespace
}  // namespace mvgen
