/*
 * Turns diagnostics into check's two output forms, text lines and one JSON array, and tells
 * whether any is an error. Both forms name severities through SeverityName and treat a line of 0
 * as "no spot". That lets the build engine parse the JSON back and print the same text check
 * would.
 */
#include "sprtool/batch/CheckDiagnostic.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace {

// The switch has no default, so a value outside the three known severities falls through to
// "note".
const char* SeverityName(CheckDiagnostic::Severity severity)
{
    switch (severity) {
    case CheckDiagnostic::Severity::Error:
        return "error";
    case CheckDiagnostic::Severity::Warning:
        return "warning";
    case CheckDiagnostic::Severity::Note:
        break;
    }
    return "note";
}

} // namespace

std::string FormatDiagnostic(const CheckDiagnostic& diagnostic)
{
    std::string text = diagnostic.file;
    // A column is printed only together with its line, so a line of 5 with column 0 prints ":5:0".
    if (diagnostic.line > 0)
        text += ":" + std::to_string(diagnostic.line) + ":" + std::to_string(diagnostic.column);
    return text + ": " + SeverityName(diagnostic.severity) + ": " + diagnostic.message;
}

std::string DiagnosticsAsJson(const std::vector<CheckDiagnostic>& diagnostics)
{
    nlohmann::json array = nlohmann::json::array();
    for (const CheckDiagnostic& diagnostic : diagnostics) {
        nlohmann::json entry;
        entry["file"] = diagnostic.file;
        entry["line"] = diagnostic.line > 0 ? nlohmann::json(diagnostic.line) : nlohmann::json(nullptr);
        // The column is keyed on the line, not on itself, so the two are null together.
        entry["column"] = diagnostic.line > 0 ? nlohmann::json(diagnostic.column) : nlohmann::json(nullptr);
        entry["severity"] = SeverityName(diagnostic.severity);
        entry["code"] = diagnostic.code;
        entry["message"] = diagnostic.message;
        array.push_back(std::move(entry));
    }
    // Script and file names are whatever bytes the folder holds; keep them rather than fail.
    return array.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool HasError(const std::vector<CheckDiagnostic>& diagnostics)
{
    return std::any_of(diagnostics.begin(), diagnostics.end(), [](const CheckDiagnostic& diagnostic) {
        return diagnostic.severity == CheckDiagnostic::Severity::Error;
    });
}
