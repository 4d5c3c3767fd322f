#include "manager/portmap/qt/route_map_dialog.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

#include "common/qt/dialog_units.h"
#include "common/qt/draw.h"
#include "manager/dialogs/qt/dialog_place.h"
#include "manager/portmap/qt/panel_images.h"
#include "manager/portmap/route_map.h"
#include "manager/window/window_placement.h"

namespace kestrin {
namespace {

QFont DialogFont() {
  QFont font(QString::fromLatin1(kDialogFont.family));
  font.setPointSize(kDialogFont.height);
  return font;
}

}  // namespace

RouteMapDialog::RouteMapDialog(Manager& manager, QWidget* mainWindow, QImage panel)
    : QDialog(mainWindow), modal_(manager), mainWindow_(mainWindow), panel_(std::move(panel)) {
  setWindowTitle(QString::fromStdU16String(std::u16string(kRouteMapCaption)));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFont(DialogFont());
  const DialogBaseUnits base = DialogBaseUnitsOf(font());
  setFixedSize(DialogUnitsAcross(base, kRouteMapWidthUnits),
               DialogUnitsDown(base, kRouteMapHeightUnits));

  // The statics lie on the picture: transparent, black text over the picture's background.
  QPalette onPicture = palette();
  onPicture.setColor(QPalette::WindowText, ColorFromColorRef(kRouteMapCaptionText));
  onPicture.setColor(QPalette::Window, ColorFromColorRef(kPanelBackground));
  for (const RouteMapControl& control : RouteMapControls()) {
    const QRect place =
        DialogRectToPixels(base, control.x, control.y, control.width, control.height);
    const QString text = QString::fromStdU16String(std::u16string(control.text));
    switch (control.kind) {
      case RouteMapControlKind::kStatic: {
        auto* label = new QLabel(text, this);
        // The template's widths were measured for a narrower face; a caption is never cut.
        label->setGeometry(place.x(), place.y(),
                           std::max(place.width(), label->fontMetrics().horizontalAdvance(text)),
                           place.height());
        label->setAutoFillBackground(false);
        if (RouteMapStaticOnPicture(control.id)) label->setPalette(onPicture);
        statics_[control.id] = label;
        break;
      }
      case RouteMapControlKind::kPicture:
        // The dialog paints the picture itself, under its statics.
        pictureArea_ = place;
        break;
      case RouteMapControlKind::kDefaultButton:
        back_ = new QPushButton(text, this);
        back_->setGeometry(place);
        back_->setDefault(true);
        back_->setAutoDefault(true);
        connect(back_, &QPushButton::clicked, this, [this] { done(kRouteMapBackButton); });
        break;
    }
  }
}

QLabel* RouteMapDialog::Static(int id) const {
  const auto found = statics_.find(id);
  return found == statics_.end() ? nullptr : found->second;
}

void RouteMapDialog::done(int result) {
  // Escape and the close box reject the dialog (code 0 in Qt's terms): that is command 2.
  QDialog::done(result == kRouteMapBackButton ? kRouteMapBackButton : kRouteMapCancel);
}

void RouteMapDialog::paintEvent(QPaintEvent*) {
  const RouteMapPicture picture = RouteMapPictureOf(pictureArea_.width(), pictureArea_.height(),
                                                    panel_.width(), panel_.height());
  QPainter painter(this);
  painter.fillRect(0, 0, picture.fillWidth, picture.fillHeight,
                   ColorFromColorRef(picture.fillColour));
  if (!panel_.isNull()) {
    for (const RouteMapCopy& copy : picture.copies) {
      painter.drawImage(QPoint(copy.x, copy.y), panel_, QRect(0, 0, copy.width, copy.height));
    }
  }
  for (const RouteMapLine& line : picture.separator) {
    DrawLine(painter, line.colour, line.width, line.x1, line.y1, line.x2, line.y2);
  }
}

void RouteMapDialog::showEvent(QShowEvent* event) {
  DialogPlace(*this, mainWindow_, kDialogTopBelowOwner);
  QDialog::showEvent(event);
}

int RunRouteMap(Manager& manager, ManagerUi&, QWidget* owner, DialogParams&) {
  RouteMapDialog dialog(manager, owner, PanelImage(kPanelImage34To48));
  return dialog.exec() == kRouteMapBackButton ? kDialogOk : kDialogCancelled;
}

}  // namespace kestrin
