#pragma once

#include "common/Messages.h"

#include <string>
#include <string_view>
#include <utility>

namespace testing_support {

// Collects the library's texts printed on this thread while it lives, each
// stream joined in order: what the program would have printed without a sink.
// Texts from other threads, and from other libraries writing to the
// descriptors themselves, are not seen: a test of those runs in a child.
class CapturedMessages {
public:
    CapturedMessages()
        : sink([this](MessageStream stream, std::string_view text) {
              (stream == MessageStream::Out ? out : err) += text;
          })
    {
    }
    CapturedMessages(const CapturedMessages&) = delete;
    CapturedMessages& operator=(const CapturedMessages&) = delete;

    // The texts collected so far on one stream, which starts it anew.
    std::string TakeOut() { return std::exchange(out, {}); }
    std::string TakeErr() { return std::exchange(err, {}); }

private:
    std::string out;
    std::string err;
    ScopedMessageSink sink;
};

} // namespace testing_support
