#include "manager/qt/main_menus.h"

#include <QAction>
#include <QActionGroup>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QToolBar>

#include "common/res_string.h"
#include "manager/command_ids.h"
#include "manager/qt/pictures.h"
#include "manager/window/main_menu.h"

namespace kestrin {
namespace {

QString Text(const char16_t* text) { return QString::fromStdU16String(text); }

// The accelerator text of an item's text (after its tab), as a key sequence.
QKeySequence ShownKey(const QString& text) {
  const qsizetype tab = text.indexOf(u'\t');
  return tab < 0 ? QKeySequence() : QKeySequence(text.mid(tab + 1).trimmed());
}

class MenuBuilder {
 public:
  MenuBuilder(MainMenus& menus, QWidget* window, const std::function<void(uint32_t)>& command)
      : menus_(menus), window_(window), command_(command) {}

  void Fill(QMenu* menu, std::span<const MenuItemSpec> items) {
    QActionGroup* columns = nullptr;
    QActionGroup* directions = nullptr;
    for (const MenuItemSpec& item : items) {
      switch (item.kind) {
        case MenuItemKind::kSeparator:
          menu->addSeparator();
          columns = nullptr;  // the items after the separator are the directions
          break;
        case MenuItemKind::kSubMenu: {
          QMenu* sub = menu->addMenu(Text(item.text));
          if (item.pictureId != 0) sub->menuAction()->setIcon(MenuIcon(item.pictureId));
          Fill(sub, item.items);
          if (item.items.front().command == IDM_NEW_DEVICES) menus_.newDevices = sub;
          break;
        }
        case MenuItemKind::kCommand: {
          QAction* action = Add(menu, item);
          SortItem sort;
          if (SortItemOf(item.command, sort)) {
            QActionGroup*& group = sort.direction ? directions : columns;
            if (group == nullptr) {
              group = new QActionGroup(menu);
              group->setExclusive(true);
            }
            action->setCheckable(true);
            group->addAction(action);
          }
          break;
        }
      }
    }
  }

 private:
  QAction* Add(QMenu* menu, const MenuItemSpec& item) {
    const QString text = Text(item.text);
    QAction* action = menu->addAction(text);
    if (item.pictureId != 0) action->setIcon(MenuIcon(item.pictureId));
    const QKeySequence key = ShownKey(text);
    if (!key.isEmpty()) action->setShortcut(key);
    const uint32_t id = item.command;
    // The builder is gone by the time an item is chosen: the action keeps its own copy.
    QObject::connect(action, &QAction::triggered, window_,
                     [command = command_, id] { command(id); });
    menus_.actions[id] = action;
    return action;
  }

  MainMenus& menus_;
  QWidget* window_;
  std::function<void(uint32_t)> command_;
};

}  // namespace

QIcon MenuIcon(int pictureId) {
  QIcon icon;
  icon.addPixmap(MenuPicture(pictureId), QIcon::Normal);
  icon.addPixmap(MenuPictureGreyed(pictureId), QIcon::Disabled);
  return icon;
}

MainMenus BuildMainMenus(QMenuBar* bar, QWidget* window,
                         const std::function<void(uint32_t)>& command) {
  MainMenus menus;
  MenuBuilder builder(menus, window, command);
  size_t index = 0;
  for (const MenuItemSpec& dropDown : MainMenu()) {
    QMenu* menu = bar->addMenu(Text(dropDown.text));
    builder.Fill(menu, dropDown.items);
    if (index < menus.dropDowns.size()) menus.dropDowns[index++] = menu;
  }
  // Accelerators that no item shows are the window's own shortcuts.
  for (const AcceleratorSpec& accelerator : Accelerators()) {
    const QKeySequence key(QString::fromLatin1(accelerator.key));
    const auto found = menus.actions.find(accelerator.command);
    if (found != menus.actions.end() && found->second->shortcuts().contains(key)) continue;
    auto* shortcut = new QShortcut(key, window);
    const uint32_t id = accelerator.command;
    QObject::connect(shortcut, &QShortcut::activated, window, [command, id] { command(id); });
  }
  return menus;
}

void BuildToolbar(QToolBar* toolbar, MainMenus& menus,
                  const std::function<void(uint32_t)>& command) {
  for (uint32_t id : ToolbarCommands()) {
    if (id == 0) {
      toolbar->addSeparator();
      continue;
    }
    auto* action = new QAction(QIcon(ToolbarPicture(id)), QString(), toolbar);
    action->setToolTip(
        QString::fromStdU16String(std::u16string(ResStringText(id + kToolbarTooltipBase))));
    const auto item = menus.actions.find(id);
    if (item != menus.actions.end()) action->setEnabled(item->second->isEnabled());
    QObject::connect(action, &QAction::triggered, toolbar, [command, id] { command(id); });
    toolbar->addAction(action);
    menus.toolbarActions[id] = action;
  }
}

void PlaceSortChecks(const MainMenus& menus, const ViewStateBlock& view) {
  for (uint32_t id : SortItemsChecked(view)) {
    const auto found = menus.actions.find(id);
    if (found != menus.actions.end()) found->second->setChecked(true);
  }
}

}  // namespace kestrin
