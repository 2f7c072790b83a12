/*
 * Provides WorkDir, which makes a fresh temporary directory the process's current directory for
 * its lifetime and restores the previous directory when destroyed. WorkDir also writes text files
 * and generated TIFF frames under that directory. Printed captures the library's messages while a
 * callback runs.
 */
#include "GroupTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/CapturedMessages.h"
#include "support/TiffFixture.h"

namespace group_test {

WorkDir::WorkDir() : previous(std::filesystem::current_path())
{
    std::filesystem::current_path(dir.Path());
}

WorkDir::~WorkDir()
{
    // The destructor body runs before member destructors, so the old directory is restored before
    // `dir` is removed.
    std::filesystem::current_path(previous);
}

void WorkDir::Write(const std::string& relativePath, const std::string& contents) const
{
    std::filesystem::create_directories((dir / relativePath).parent_path());
    dir.WriteFile(relativePath, contents);
}

std::string WorkDir::Read(const std::string& relativePath) const
{
    return dir.ReadFile(relativePath);
}

void WorkDir::Frame(const std::string& relativePath, uint32_t width, uint32_t height, uint8_t shade) const
{
    std::filesystem::create_directories((dir / relativePath).parent_path());
    std::vector<uint8_t> rgba;
    // Each pixel gets `shade` for red, i * 7 (wrapped to 8 bits) for green, 40 for blue and 255
    // for alpha: pixel 40 has green 280 - 256 = 24.
    for (uint32_t i = 0; i < width * height; ++i) {
        rgba.insert(rgba.end(), {shade, static_cast<uint8_t>(i * 7), 40, 255});
    }
    testing_support::WriteTiffRGBA(dir / relativePath, width, height, rgba);
}

std::string Printed(const std::function<void()>& body)
{
    // Messages are collected only while `messages` is alive, so they are taken out after `body`
    // returns.
    testing_support::CapturedMessages messages;
    body();
    return messages.TakeOut();
}

} // namespace group_test
