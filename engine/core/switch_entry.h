#pragma once
// The switch table's record is a file format the manager reads too: it lives in common.

#include "common/switch_entry.h"
