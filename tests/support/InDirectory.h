#pragma once

#include <filesystem>

namespace testing_support {

// Runs the enclosing scope in another current directory, for the calls that
// read from the current one (framesmith's imports).
class InDirectory {
public:
    explicit InDirectory(const std::filesystem::path& path) : previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(path);
    }
    ~InDirectory() { std::filesystem::current_path(previous); }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    std::filesystem::path previous;
};

} // namespace testing_support
