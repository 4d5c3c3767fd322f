#include "manager/portmap/qt/port_labels_view.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "common/qt/draw.h"
#include "manager/dialogs/qt/dialog_controls.h"
#include "manager/portmap/panel_layout.h"

namespace kestrin {

void PortMenuFill(QMenu& menu, const std::vector<PortMenuItem>& items) {
  for (const PortMenuItem& item : items) {
    if (item.id == 0) {
      menu.addSeparator();
    } else {
      menu.addAction(DialogText(item.text))->setData(item.id);
    }
  }
}

uint32_t PortMenuExec(QWidget* owner, const std::vector<PortMenuItem>& items, QPoint at) {
  QMenu menu(owner);
  PortMenuFill(menu, items);
  const QAction* chosen = menu.exec(at);
  return chosen != nullptr ? chosen->data().toUInt() : 0;
}

QPoint PortMenuPosition(QPoint click) { return click + QPoint(-100, 15); }

PortLabelWidget::PortLabelWidget(QWidget* parent, uint32_t kind, uint32_t index)
    : QWidget(parent), kind_(kind), index_(index) {}

void PortLabelWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ColorFromColorRef(kPanelBackground));
  if (text.isEmpty()) return;
  painter.setFont(font());
  painter.setPen(ColorFromColorRef(colour ? colour() : kPortLabelColour));
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop, text);
}

void PortLabelWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
      clicked) {
    clicked(*this);
  }
}

void PortLabelWidget::contextMenuEvent(QContextMenuEvent* event) {
  if (contextMenu) contextMenu(*this, event->globalPos());
}

PortLabelsView::PortLabelsView(QWidget* parent,
                               const std::function<QRect(uint32_t, uint32_t)>& cellOf,
                               const QFont& font) {
  for (uint32_t kind : {kPortPhysical, kPortVirtual}) {
    auto& labels = kind == kPortPhysical ? physical_ : virtual_;
    for (uint32_t i = 0; i < kPortLabelsPerKind; ++i) {
      auto* label = new PortLabelWidget(parent, kind, i);
      label->setFont(font);
      label->setGeometry(cellOf(kind, i));
      // A label without a number stands for no port: a click on it selects nothing, so that no
      // label reaches a port the grids do not show (past the 50th, or another kind's line).
      label->clicked = [this](PortLabelWidget& l) {
        if (selected && PortLabelUsed(*selection_, l.Kind(), l.Index())) {
          selected(l.Kind(), l.Index());
        }
      };
      label->contextMenu = [this](PortLabelWidget& l, QPoint at) { ContextMenu(l, at); };
      label->colour = [this, kind, i] { return PortLabelColour(*selection_, kind, i); };
      labels[i] = label;
    }
  }
}

void PortLabelsView::Open(const PortSelection& selection) {
  selection_ = &selection;
  for (PortLabelWidget* label : physical_) {
    label->text = DialogText(PortLabelText(selection, kPortPhysical, label->Index()));
  }
  for (PortLabelWidget* label : virtual_) {
    label->text = DialogText(PortLabelText(selection, kPortVirtual, label->Index()));
  }
  for (auto* labels : {&physical_, &virtual_}) {
    for (PortLabelWidget* label : *labels) {
      const bool used = PortLabelUsed(selection, label->Kind(), label->Index());
      if (used) {
        label->setCursor(LoadHandCursor());
      } else {
        label->unsetCursor();
      }
    }
  }
  Repaint();
}

void PortLabelsView::Repaint() {
  for (PortLabelWidget* label : physical_) label->update();
  for (PortLabelWidget* label : virtual_) label->update();
}

PortLabelWidget* PortLabelsView::Label(uint32_t kind, uint32_t index) const {
  if (index >= kPortLabelsPerKind) return nullptr;
  if (kind == kPortPhysical) return physical_[index];
  if (kind == kPortVirtual) return virtual_[index];
  return nullptr;
}

void PortLabelsView::ContextMenu(PortLabelWidget& label, QPoint globalPos) {
  // Only the selected label of a used port has a menu.
  if (!PortLabelUsed(*selection_, label.Kind(), label.Index()) ||
      !PortLabelSelected(*selection_, label.Kind(), label.Index())) {
    return;
  }
  const uint32_t entry = PortLabelEntry(*selection_, label.Kind(), label.Index());
  const std::vector<PortStateMenu> menus = PortStateMenusOf(adminStateOf ? adminStateOf(entry) : 0);
  if (menus.empty()) return;
  std::vector<PortMenuItem> items;
  for (const PortStateMenu& menu : menus) items.push_back(menu.item);
  const uint32_t chosen = menuRunner(&label, items, PortMenuPosition(globalPos));
  for (const PortStateMenu& menu : menus) {
    if (chosen != 0 && chosen == menu.item.id && stateChosen) stateChosen(menu.newState);
  }
}

}  // namespace kestrin
