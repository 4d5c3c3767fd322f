#pragma once
// Finding a row of the list pane's lists by the id of the selection the view state keeps, so that
// every refill selects the row of the stored id again.

#include <cstdint>
#include <vector>

namespace kestrin {

// The index of the first row whose `field` equals `id`, or -1.
template <class Row, class Id>
int RowOfId(const std::vector<Row>& rows, Id Row::*field, int64_t id) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (static_cast<int64_t>(rows[i].*field) == id) return static_cast<int>(i);
  }
  return -1;
}

// A selected id as the view state keeps it (-1 none); scan ids and device keys are stored in
// signed words.
inline int64_t StoredId(int32_t id) {
  return id == -1 ? -1 : static_cast<int64_t>(static_cast<uint32_t>(id));
}

}  // namespace kestrin
