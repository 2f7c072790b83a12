#pragma once

#include <string>

// The absolute path of the program `name` in the folder this program was
// started from (`selfPath` as in argv[0]; found on PATH when it has no slash),
// else the first one on PATH; "" when there is none.
std::string FindProgramBesideOrOnPath(const std::string& name, const std::string& selfPath);
// The absolute path of the first program `name` on PATH; "" when there is none.
std::string FindProgramOnPath(const std::string& name);
