#pragma once
// The route map dialog over its core (manager/portmap/route_map.h): the fixed picture with the two
// panel copies, the three caption rows with their dashes, and the "戻る" button. Escape, Enter and
// the close box end it too.

#include <QDialog>
#include <QImage>
#include <map>

#include "manager/dialogs/modal_dialog_scope.h"
#include "manager/manager_ui.h"

class QLabel;
class QPushButton;

namespace kestrin {

struct Manager;

class RouteMapDialog : public QDialog {
 public:
  // `panel` is the 34- to 48-port panel image; a null image leaves the picture without the
  // panel copies. The dialog holds the manager's modal flag for its lifetime.
  RouteMapDialog(Manager& manager, QWidget* mainWindow, QImage panel);

  // The static of a template id (561..566), or null.
  QLabel* Static(int id) const;
  QPushButton* BackButton() const { return back_; }
  // The picture area in client pixels.
  QRect PictureArea() const { return pictureArea_; }

  void done(int result) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  ModalDialogScope modal_;
  QWidget* mainWindow_;
  QImage panel_;
  QRect pictureArea_;
  std::map<int, QLabel*> statics_;
  QPushButton* back_ = nullptr;
};

// The runner of the dialog table: shows the route map over `owner`; `params` is not used.
int RunRouteMap(Manager& manager, ManagerUi& ui, QWidget* owner, DialogParams& params);

}  // namespace kestrin
