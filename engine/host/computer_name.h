#pragma once
// This machine's name, upper-cased, as the engine names itself.

#include <cstdint>
#include <string>

namespace kestrin {

// At most this many characters are kept.
inline constexpr size_t kComputerNameMaxChars = 128;

// Set by ComputerNameRead at start; read-only afterwards.
extern std::u16string ComputerName;

// a..z become A..Z in place; nothing else changes.
void UpperCaseW(std::u16string& text);

// Reads the host name into ComputerName, upper-cased. False (Windows error in *errOut) when the
// system does not tell it.
bool ComputerNameRead(uint32_t* errOut);

}  // namespace kestrin
