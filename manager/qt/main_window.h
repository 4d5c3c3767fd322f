#pragma once
// The manager's main window: the menus with their commands, the tree pane on the left, the list
// pane above the info pane on the right (its message log among the info pane's tabs), and a
// status bar with the engine's state and the search lamp. It opens where the core places it and
// keeps the view files when it closes.

#include <QMainWindow>
#include <map>
#include <string_view>

#include "manager/manager_ui.h"
#include "manager/qt/view_fonts.h"
#include "manager/window_placement.h"

class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QTreeWidget;

namespace kestrin {

struct Manager;
class QtManagerUi;

class MainWindow : public QMainWindow {
 public:
  MainWindow(Manager& manager, QtManagerUi& ui);
  ~MainWindow() override;

  // Gives the window its first place and shows it.
  void Place(const WindowPlacement& placement);

  void AppendMessageLog(std::u16string_view text, char kind);
  void SetCommandEnabled(uint32_t commandId, bool enabled);
  // Enables the engine's commands from EngineStatus: a running engine can search and be
  // stopped, a stopped one started; no search while one runs.
  void UpdateMenus();
  void SetSearchLamp(bool on);
  void ShowEngineState();
  void RefreshPane(Pane pane, int what, int64_t param);

  QAction* Action(uint32_t commandId) const;
  QPlainTextEdit* MessageLog() const { return log_; }
  bool SearchLampOn() const { return lampOn_; }
  const ViewFonts& Fonts() const { return fonts_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QAction* AddCommand(QMenu* menu, uint32_t commandId, const char16_t* text,
                      const QKeySequence& shortcut = {});
  void Command(uint32_t commandId);

  Manager& manager_;
  QtManagerUi& ui_;
  ViewFonts fonts_;
  std::map<uint32_t, QAction*> actions_;
  QSplitter* sides_;  // tree | list and info
  QSplitter* right_;  // list / info
  QTreeWidget* tree_;
  QTabWidget* list_;
  QTabWidget* info_;
  QPlainTextEdit* log_;
  QLabel* engineState_;
  QLabel* lamp_;
  bool lampOn_ = false;
};

}  // namespace kestrin
