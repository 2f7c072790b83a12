#include "sprtool/StdoutCapture.h"

#include <unistd.h>

StdoutCapture::StdoutCapture()
{
    std::fflush(stdout);
    file_ = std::tmpfile();
    if (file_ == nullptr)
        return;
    savedFd_ = dup(STDOUT_FILENO);
    if (savedFd_ < 0 || dup2(fileno(file_), STDOUT_FILENO) < 0) {
        if (savedFd_ >= 0)
            close(savedFd_);
        savedFd_ = -1;
    }
}

StdoutCapture::~StdoutCapture()
{
    std::fflush(stdout);
    if (savedFd_ >= 0) {
        dup2(savedFd_, STDOUT_FILENO);
        close(savedFd_);
    }
    if (file_ != nullptr)
        std::fclose(file_);
}

std::string StdoutCapture::Text()
{
    std::fflush(stdout);
    std::string text;
    if (file_ == nullptr || savedFd_ < 0)
        return text;
    const long end = std::ftell(file_);
    std::rewind(file_);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0)
        text.append(buffer, n);
    std::fseek(file_, end < 0 ? 0 : end, SEEK_SET);
    return text;
}
