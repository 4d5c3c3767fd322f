#include "engine/core/bit_names.h"

namespace kestrin {

std::u16string BitNamesJoin(uint32_t bits, std::span<const BitName> names) {
  std::u16string joined;
  for (const BitName& entry : names) {
    if ((bits & entry.bit) == 0) continue;
    joined += joined.empty() ? u" " : u", ";
    joined += entry.name;
  }
  return joined;
}

}  // namespace kestrin
