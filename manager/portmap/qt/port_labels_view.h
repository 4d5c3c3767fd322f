#pragma once
// The port map's 100 numbered port labels on the screen (50 physical, 50 virtual), drawn over the
// core's selection (manager/portmap/port_labels.h): each label paints its number on the panel
// colour, blue, or red while it is the selected one; the used labels show the hand cursor, a
// click selects, and a right click on the selected label offers to switch the port's state.
// Unused labels stay plain: no number, no cursor, no menu, and a click on one selects nothing.

#include <QFont>
#include <QRect>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "manager/portmap/port_labels.h"

class QMenu;

namespace kestrin {

// Shows a popup menu of `items` at `at` (screen coordinates) over `owner` and returns the chosen
// id, 0 when dismissed. Tests put their own in place of the QMenu.
using PortMenuRunner =
    std::function<uint32_t(QWidget* owner, const std::vector<PortMenuItem>& items, QPoint at)>;
uint32_t PortMenuExec(QWidget* owner, const std::vector<PortMenuItem>& items, QPoint at);
// Puts the items into `menu`, each with its id as the action's data.
void PortMenuFill(QMenu& menu, const std::vector<PortMenuItem>& items);
// Where the port map's menus open: the click moved 100 pixels left and 15 down.
QPoint PortMenuPosition(QPoint click);

class PortLabelWidget : public QWidget {
 public:
  PortLabelWidget(QWidget* parent, uint32_t kind, uint32_t index);
  uint32_t Kind() const { return kind_; }
  uint32_t Index() const { return index_; }

  std::function<void(PortLabelWidget&)> clicked;
  std::function<void(PortLabelWidget&, QPoint globalPos)> contextMenu;
  std::function<uint32_t()> colour;  // 0x00BBGGRR
  QString text;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  uint32_t kind_;
  uint32_t index_;
};

class PortLabelsView {
 public:
  // Makes the 100 labels as children of `parent`, each at the rectangle `cellOf` gives for its
  // kind and index, with `font`.
  PortLabelsView(QWidget* parent, const std::function<QRect(uint32_t kind, uint32_t index)>& cellOf,
                 const QFont& font);

  // Numbers the labels from the counts of `selection`, which the view then reads for as long as
  // it lives (the port map's live selection), and repaints them all.
  void Open(const PortSelection& selection);

  // Called on a click on a used label, with the label's kind and index.
  std::function<void(uint32_t kind, uint32_t index)> selected;
  // Called when the user chose to switch the selected port to `newState`.
  std::function<void(uint32_t newState)> stateChosen;
  // The administrative state of the selected port's line of the port tables.
  std::function<uint8_t(uint32_t entry)> adminStateOf;
  PortMenuRunner menuRunner = PortMenuExec;

  // Repaints after the selection changed.
  void Repaint();

  PortLabelWidget* Label(uint32_t kind, uint32_t index) const;
  const PortSelection& Selection() const { return *selection_; }

 private:
  void ContextMenu(PortLabelWidget& label, QPoint globalPos);

  std::array<PortLabelWidget*, kPortLabelsPerKind> physical_{};
  std::array<PortLabelWidget*, kPortLabelsPerKind> virtual_{};
  PortSelection empty_;
  const PortSelection* selection_ = &empty_;
};

}  // namespace kestrin
