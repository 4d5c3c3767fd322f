#include "tests/manager/qt/qt_test_environment.h"

#include <stdlib.h>
#include <sys/stat.h>

#include "manager/qt/menu_style.h"
#include "manager/qt/view_fonts.h"

namespace kestrin::testing {

QApplication& TestApplication() {
  static int argc = 1;
  static char name[] = "manager_qt_test";
  static char* argv[] = {name, nullptr};
  static QApplication* application = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    auto* app = new QApplication(argc, argv);
    QApplication::setStyle(ManagerStyle());
    QApplication::setFont(ApplicationFont());
    return app;
  }();
  return *application;
}

std::string ArtifactPath(const std::string& name) {
  const std::string folder = std::string(KESTRIN_BINARY_DIR) + "/test-artifacts";
  ::mkdir(folder.c_str(), 0755);
  return folder + "/" + name;
}

}  // namespace kestrin::testing
