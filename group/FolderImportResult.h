#pragma once

#include <string>

#include "common/ConversionError.h"
#include "common/Result.h"

// The folder imports' result from the import framesmith runs, which returns 1,
// 0 after printing the faults it met, or -1 for a script of another kind, and
// throws ConversionError when it stops. The messages have been printed either
// way; the reason tells a host which case it was without reading them.
template <typename Import>
Result<void> FolderImportResult(Import import, const char* kindName)
{
    try {
        const int result = import();
        if (result == 1)
            return {};
        if (result == -1)
            return Failure{std::string("the script is not a ") + kindName + " script"};
        return Failure{"the script or its frames have faults; the messages name them"};
    } catch (const ConversionError& error) {
        // Its text is the message printed, with its line end.
        std::string message = error.what();
        while (!message.empty() && message.back() == '\n')
            message.pop_back();
        return Failure{message};
    }
}
