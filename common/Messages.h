#pragma once

#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>

// Where the library's texts go. A thread with no sink prints them as a
// command-line program does: Out on standard output, Err on standard error.
// A host with a console or a log of its own installs a sink instead.
//
// What a sink gets, one call per text, in the order they are printed:
// - Out: every "ERR: <label><message>\n" line (script errors, refused frames
//   and shadows, damaged or unwritable sprite files, draws that cannot be
//   made); the text of a conversion that stops ("Could not open '<path>'\n",
//   "Could not locate <name>.  Aborting.\n\n", the encoder's refusals, each
//   as it is thrown); "Could not find <name>.\n" for a missing frame;
//   "Could not open '<path>'\n" from a load; an import's progress and
//   remarks ("Processing '<script>'\n", each action's label such as " [Move",
//   "." per frame, "]\n", " Illegal unit action (...)"...); failed
//   assertions. A line of its own is one whole text, with its "\n"; labels,
//   dots, "]\n" and the "\n" that closes a line of dots before a message are
//   texts of their own, each sent when its step is reached, so that progress
//   shows while an import runs.
// - Err: libtiff's error texts, "<module>: <message>.\n" as libtiff's own
//   handler prints them, from LoadTiffFrame and LoadTiffFrameRGBA (the other
//   loaders keep them as a reason instead).
// Joined in order, a stream's texts are exactly the bytes printed without a
// sink. The sink runs on the printing thread inside the library's call: it
// must not throw, nor print through the library itself.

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
// EmitMessage of printf-style text.
void EmitFormattedMessage(MessageStream stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The printf-style text of format and args, whatever its length; "" when it
// cannot be formatted.
std::string FormatMessageText(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
