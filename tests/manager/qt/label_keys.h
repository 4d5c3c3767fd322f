#pragma once
// What a label's key (the letter after "&" in its text, pressed with Alt) does: it gives the
// keyboard focus to the label's buddy. A label with a key and no buddy shows its "&" as it stands
// and its key does nothing; a buddy that takes no focus (a widget made of other widgets, with no
// focus policy of its own) takes none from the key either.

#include <QStringList>

class QWidget;

namespace kestrin::testing {

// The texts of the labels in `window` (itself and every widget inside) whose key gives the focus
// to nothing.
QStringList LabelKeysGoingNowhere(const QWidget& window);

}  // namespace kestrin::testing
