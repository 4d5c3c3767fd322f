#pragma once
// An IPv4 address field of four octet edits (0..255) separated by dots, as the registration
// dialogs show an address or a mask. It types as an address is written:
// - a third digit moves on to the next octet, and a "." typed right after that move is taken as
//   the dot the user meant, not as a second move;
// - "." moves to the next octet (an empty octet stays where it is);
// - an octet that shows "0" takes the first digit typed into it in place of the "0", wherever the
//   cursor stands;
// - a dotted address pasted into any octet (keys or context menu) fills all four; any other
//   pasted text goes into the octet as typed text would.

#include <QWidget>
#include <array>
#include <cstdint>

class QLineEdit;

namespace kestrin {

class AddressEdit : public QWidget {
 public:
  explicit AddressEdit(QWidget* parent = nullptr);

  // The octets as shown; an empty octet reads as 0.
  void Octets(uint8_t (&octets)[4]) const;
  void SetOctets(const uint8_t (&octets)[4]);
  QLineEdit* Octet(int i) const { return edits_[static_cast<size_t>(i)]; }

  // Fills all four octets from a pasted dotted address; false (nothing changed) for other text.
  bool PasteAddress(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int IndexOf(const QObject* edit) const;
  void MoveTo(int i, bool jumped);
  bool DotTyped(int i);
  void ContextMenu(int i, QPoint globalPos);

  std::array<QLineEdit*, 4> edits_{};
  // The octet was entered by the move after a full octet, and nothing was typed into it since.
  std::array<bool, 4> jumpedInto_{};
};

}  // namespace kestrin
