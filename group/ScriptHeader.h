#pragma once

#include <cstdio>

// Writes the comment lines and the leading number token that open every
// exported description script.
void WriteScriptHeader(FILE* stream, const char* path);

// Opens `path` for an exported script and writes the header; on failure
// reports it and returns nullptr.
FILE* OpenExportScript(const char* path);
