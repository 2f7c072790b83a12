#include "common/Messages.h"

#include <cstdio>
#include <utility>

namespace {

thread_local ScopedMessageSink* currentSink = nullptr;

std::FILE* FileOf(MessageStream stream)
{
    return stream == MessageStream::Err ? stderr : stdout;
}

} // namespace

ScopedMessageSink::ScopedMessageSink(MessageSink sink) : sink(std::move(sink)), previous(currentSink)
{
    currentSink = this;
}

ScopedMessageSink::~ScopedMessageSink()
{
    currentSink = previous;
}

void EmitMessage(MessageStream stream, std::string_view text)
{
    if (currentSink != nullptr && currentSink->sink) {
        currentSink->sink(stream, text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), FileOf(stream));
}

void EmitMessageAndFlush(MessageStream stream, std::string_view text)
{
    if (currentSink != nullptr && currentSink->sink) {
        currentSink->sink(stream, text);
        return;
    }
    std::fwrite(text.data(), 1, text.size(), FileOf(stream));
    std::fflush(FileOf(stream));
}
