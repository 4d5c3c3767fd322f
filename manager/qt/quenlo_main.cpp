#include "manager/qt/quenlo_main.h"

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

#include <QApplication>
#include <memory>

#include "common/system_query.h"
#include "manager/link/init_instance.h"
#include "manager/manager.h"
#include "manager/qt/menu_style.h"
#include "manager/qt/qt_manager_ui.h"
#include "manager/qt/view_fonts.h"

namespace kestrin {
namespace {

constexpr int kExitNoDisplay = -1;

bool Set(const char* name) {
  const char* value = ::getenv(name);
  return value != nullptr && value[0] != '\0';
}

}  // namespace

bool DisplayAvailable() {
  return Set("QT_QPA_PLATFORM") || Set("DISPLAY") || Set("WAYLAND_DISPLAY");
}

int QuenloMain(int argc, char** argv) {
  if (!DisplayAvailable()) {
    ::fprintf(stderr,
              "quenlo: there is no display to open the manager's window on "
              "(neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
    return kExitNoDisplay;
  }
  // A peer that closes a socket while we write to it is an error to handle, not a reason to end.
  ::signal(SIGPIPE, SIG_IGN);
  OsVersionQuery();

  QApplication application(argc, argv);
  QApplication::setStyle(ManagerStyle());
  QApplication::setFont(ApplicationFont());
  // Lets a Wayland desktop match the window to its menu entry and icon (X11 matches by class).
  QGuiApplication::setDesktopFileName(QStringLiteral(KESTRIN_DESKTOP_ID));

  QtManagerUi ui;
  auto manager = std::make_unique<Manager>(ui);
  const int init = InitInstance(*manager);
  if (init == 0) QApplication::exec();
  CleanupInstance(*manager);
  return init == 0 ? 0 : kExitInitFailed;
}

}  // namespace kestrin
