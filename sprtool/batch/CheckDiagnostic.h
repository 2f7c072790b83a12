#pragma once

#include <string>
#include <vector>

// One problem `sprtool check` found. Line and column count from 1, as an
// editor does; 0 when the problem is about a whole file (a frame file, a
// folder) rather than a spot in it.
struct CheckDiagnostic {
    // A note tells what is meant but easily forgotten (a frame file that
    // overrides its cell of a sheet); it fails nothing.
    enum class Severity { Error, Warning, Note };

    std::string file;
    int line = 0;
    int column = 0;
    Severity severity = Severity::Error;
    std::string code; // stable short name, e.g. "script-syntax", "frame-missing"
    std::string message;
};

// "FILE:LINE:COLUMN: error: message", or "FILE: warning: message" without a spot
// ("note" for a note).
std::string FormatDiagnostic(const CheckDiagnostic& diagnostic);
// One JSON array of {file, line, column, severity, code, message}; line and
// column are null without a spot.
std::string DiagnosticsAsJson(const std::vector<CheckDiagnostic>& diagnostics);

bool HasError(const std::vector<CheckDiagnostic>& diagnostics);
