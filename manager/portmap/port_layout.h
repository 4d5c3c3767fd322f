#pragma once
// The port map's panel layout of a hub, "%08X.SW.BASE" in the Devs folder: 5 bytes, the rows of
// the panel ('1' one, '2' two), the side the port numbers start from ('L' left, 'R' right), how
// the ports spread over two rows ('1' upper, '2' lower, '3' upper-lower, '4' lower-upper), CR,
// LF. The engine creates it at the hub's first poll (common/switch_port_files.h); the port map
// rewrites it in place when the user changed the layout.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "manager/portmap/panel_layout.h"

namespace kestrin {

inline constexpr int kStartLeft = 1;
inline constexpr int kStartRight = 2;

// portMap values.
inline constexpr int kPortMapUpper = 1;       // 上段
inline constexpr int kPortMapLower = 2;       // 下段
inline constexpr int kPortMapUpperLower = 3;  // 上下
inline constexpr int kPortMapLowerUpper = 4;  // 下上

// The three values in memory: rows 1 or 2, startSide kStartLeft or kStartRight, portMap kPortMap*.
using PortLayout = PanelLayout;

// The three values of the file's bytes: byte 0 '1' one row, anything else two; byte 1 'L' left,
// anything else right; byte 2 '1', '2', '3' maps 1..3, anything else map 4. Fewer than 3 bytes
// give the engine's one-row default.
PortLayout PortLayoutParse(std::span<const uint8_t> bytes);

// The file's 5 bytes for a layout.
std::array<char, 5> PortLayoutBytes(const PortLayout& layout);

// The layout the engine gives a hub of `accessPorts` at its first poll: the layout of a hub whose
// file cannot be read.
PortLayout PortLayoutDefault(int accessPorts);

// Reads the hub's layout file. False when it is missing or holds fewer than 5 bytes (`layout` is
// then the default for `accessPorts`).
bool PortLayoutRead(const std::u16string& devsFolder, uint32_t key, int accessPorts,
                    PortLayout& layout);

// Writes the layout into the hub's existing layout file (never creates one: the engine does, at
// the hub's first poll). Returns 0 or the write's negative code.
int PortLayoutWrite(const std::u16string& devsFolder, uint32_t key, const PortLayout& layout);

}  // namespace kestrin
