#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "support/RunProgram.h"

namespace group_test {

// A fresh directory that is the current directory for the lifetime of the
// object: scripts and frame folders are read relative to it.
class WorkDir {
public:
    WorkDir();
    ~WorkDir();
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;

    void Write(const std::string& relativePath, const std::string& contents) const;
    std::string Read(const std::string& relativePath) const;
    // An opaque width x height frame image; `shade` varies the colour.
    void Frame(const std::string& relativePath, uint32_t width = 4, uint32_t height = 4, uint8_t shade = 200) const;

    testing_support::TempDir dir;

private:
    std::filesystem::path previous;
};

// Runs `body` with the library's messages collected through a sink; returns
// what it printed on standard output.
std::string Printed(const std::function<void()>& body);

} // namespace group_test
