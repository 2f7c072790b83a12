#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Imports bytes as the description script of every group kind (unit, city,
// good, projectile, effect) against frame files set up once in a scratch
// folder, saves what imports to tmpfs, loads it back and saves it again. A
// failed import must return or throw ConversionError; a saved group must load
// back and save to the same bytes. Returns "" or what went wrong.
std::string CheckScript(const uint8_t* data, std::size_t size);

// The bundled example scripts.
void WriteScriptSeeds(const char* directory);
