#pragma once
// A shared file that the manager could not write for want of rights: what refuses it (the file,
// or its folder where a whole-file replace makes its temporary file), its owner, group and mode,
// and what an administrator does about it, so that a box says more than "(-43 - 5)".

#include <string>

namespace kestrin {

// The lines to add below a failed write's own message when the rights of this process explain
// it (platform PolicyWriteRefusal): the refusing file or folder with its owner, group and mode,
// then the fix (join the group kestrin, or give the file or folder to it). Empty otherwise.
std::u16string WriteRefusalText(const std::u16string& path);

}  // namespace kestrin
