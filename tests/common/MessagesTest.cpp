#include "common/Messages.h"

#include "support/RunProgram.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using testing_support::RunInChild;
using testing_support::RunResult;

using Received = std::vector<std::pair<MessageStream, std::string>>;

MessageSink Collect(Received& received)
{
    return [&received](MessageStream stream, std::string_view text) {
        received.emplace_back(stream, text);
    };
}

// Without a sink the texts are stdio's: buffered as printf's, except where
// flushed, so a raw write to the descriptor shows which were sent at once.
TEST(Messages, WithoutASinkTextsAreBufferedOrFlushedAsPrintfs)
{
    const RunResult result = RunInChild([] {
        EmitMessageAndFlush(MessageStream::Out, ".");
        EmitFormattedMessage(MessageStream::Out, "Processing '%s'\n", "gu05.txt");
        EmitMessage(MessageStream::Err, "err\n");
        (void)!write(STDOUT_FILENO, "raw\n", 4);
    });
    EXPECT_EQ(result.out, ".raw\nProcessing 'gu05.txt'\n");
    EXPECT_EQ(result.err, "err\n");
}

// What no sink takes reaches the descriptors, so the texts are sent in a
// child whose streams are read. A check that fails in the child prints its
// report on the child's standard output, where the parent's check shows it.
TEST(Messages, SinksNestAndOtherThreadsKeepTheirOwn)
{
    const RunResult result = RunInChild([] {
        Received outer;
        Received inner;
        {
            ScopedMessageSink outerSink(Collect(outer));
            EmitMessage(MessageStream::Out, "a");
            {
                ScopedMessageSink innerSink(Collect(inner));
                EmitMessageAndFlush(MessageStream::Err, "b");
                std::thread([] {
                    EmitMessage(MessageStream::Out, "thread\n");
                }).join();
            }
            // Longer than a line: formatted whole all the same.
            EmitFormattedMessage(MessageStream::Out, "%s", std::string(2000, 'c').c_str());
        }
        EmitMessage(MessageStream::Out, "after\n");
        EXPECT_EQ(outer, (Received{{MessageStream::Out, "a"}, {MessageStream::Out, std::string(2000, 'c')}}));
        EXPECT_EQ(inner, (Received{{MessageStream::Err, "b"}}));
    });
    EXPECT_EQ(result.out, "thread\nafter\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.exitCode, 0);
}

} // namespace
