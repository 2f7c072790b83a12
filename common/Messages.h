#pragma once

#include <functional>
#include <string_view>

// Where the library's texts go. A thread with no sink prints them as a
// command-line program always has: Out on standard output, Err on standard
// error. A host with a console or a log of its own installs a sink instead.

enum class MessageStream { Out, Err };
using MessageSink = std::function<void(MessageStream stream, std::string_view text)>;

// Until destroyed, every text the library prints on this thread goes to sink.
// Sinks nest: destroying one gives the thread back the sink it had before.
// Create and destroy it on the same thread.
class ScopedMessageSink {
public:
    explicit ScopedMessageSink(MessageSink sink);
    ~ScopedMessageSink();

    ScopedMessageSink(const ScopedMessageSink&) = delete;
    ScopedMessageSink& operator=(const ScopedMessageSink&) = delete;

private:
    friend void EmitMessage(MessageStream stream, std::string_view text);
    friend void EmitMessageAndFlush(MessageStream stream, std::string_view text);

    MessageSink sink;
    ScopedMessageSink* previous;
};

// Hands text to this thread's sink, or writes it to the stream through stdio's
// buffer, as printf would.
void EmitMessage(MessageStream stream, std::string_view text);
// The same, then flushes the stream when there is no sink: for texts that must
// be seen at once (progress dots, the last line before a stop).
void EmitMessageAndFlush(MessageStream stream, std::string_view text);
