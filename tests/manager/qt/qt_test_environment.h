#pragma once
// The Qt application of the manager's window tests: made once, on the offscreen platform, in the
// Fusion style the manager uses.

#include <QApplication>
#include <string>

namespace kestrin::testing {

QApplication& TestApplication();

// Where the tests leave their screenshots: a folder in the build tree.
std::string ArtifactPath(const std::string& name);

}  // namespace kestrin::testing
