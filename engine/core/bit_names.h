#pragma once
// The log's naming of a bit set: each set bit's name from a table, in the table's order. The
// engine names the rights its probes lack and the phases a search lost this way.

#include <cstdint>
#include <span>
#include <string>

namespace kestrin {

struct BitName {
  uint32_t bit;
  const char16_t* name;
};

// The names of the bits of `bits` that `names` holds, each after " " (the first) or ", " (the
// others): " a, b"; "" when none is set.
std::u16string BitNamesJoin(uint32_t bits, std::span<const BitName> names);

}  // namespace kestrin
