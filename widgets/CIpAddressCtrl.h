#pragma once

#include <QFrame>
#include <array>
#include <string>
#include <string_view>

class QLineEdit;

namespace zemra {

// An IPv4 address field: four number fields of 0 to 255 separated by dots, framed as one edit.
// Typing keeps each field a number no larger than 255 (letters are refused, "999" becomes
// "255"); a dot, or a third digit, moves on to the next field, and Backspace or Left at the
// start of a field goes back to the one before. A dot typed right after a third digit moved on
// is taken as the end of that part, not of the next one. Pasting a dotted address fills all
// four.
class CIpAddressCtrl : public QFrame {
  Q_OBJECT

 public:
  static constexpr int kFieldCount = 4;
  static constexpr int kFieldMax = 255;

  explicit CIpAddressCtrl(QWidget* parent = nullptr);

  // Each dot-separated part of `dotted` is read the way atoi reads a number (leading blanks, a
  // sign, then digits; the rest of the part is ignored) and kept within 0 to 255; a missing
  // part is 0.
  void SetAddress(std::string_view dotted);
  void SetFields(const std::array<int, kFieldCount>& fields);
  void ClearAddress();

  // The four fields; an empty one reads as 0.
  std::array<int, kFieldCount> Fields() const;
  // "%d.%d.%d.%d" of Fields().
  std::string Address() const;
  // True when every field is empty.
  bool IsBlank() const;

  QLineEdit* Field(int index) const { return m_fields[static_cast<std::size_t>(index)]; }

 signals:
  void addressEdited();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  int IndexOf(QObject* field) const;
  bool HandleKey(int index, class QKeyEvent& key);
  void MoveTo(int index, bool selectAll, bool atEnd);
  void OnFieldEdited(int index);
  void ShowEnabledState();

  std::array<QLineEdit*, kFieldCount> m_fields{};
  // The field a third digit moved the typing on to, until the next key or click; -1 otherwise.
  int m_movedOnTo = -1;
};

// Reads one part of a dotted address as atoi would, kept within 0 to 255.
int OctetFromText(std::string_view part);

}  // namespace zemra
