#include "common/ProgressDot.h"

#include "common/Messages.h"

void PrintProgressDot()
{
    EmitMessageAndFlush(MessageStream::Out, ".");
}
