#pragma once
// An IPv4 address field of four octet edits (0..255) separated by dots, as the registration
// dialogs show an address or a mask. A third digit moves on to the next octet.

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

 private:
  std::array<QLineEdit*, 4> edits_{};
};

}  // namespace kestrin
