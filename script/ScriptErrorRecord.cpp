#include "script/ScriptErrorRecord.h"

#include <optional>

namespace {

// Per thread, so that tools checking scripts on several threads each see their own.
thread_local std::optional<ScriptErrorRecord> firstError;

} // namespace

void ClearFirstScriptError()
{
    firstError.reset();
}

const ScriptErrorRecord* FirstScriptError()
{
    return firstError ? &*firstError : nullptr;
}

void RecordScriptError(const ScriptErrorRecord& record)
{
    if (!firstError)
        firstError = record;
}
