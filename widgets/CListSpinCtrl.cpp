/*
 * Keeps a copy of a number table and the index of the item shown, writes that item to the buddy in
 * its shortest form, and steps the index from the number the buddy currently shows.
 */
#include "widgets/CListSpinCtrl.h"

#include <QLineEdit>

namespace zemra {

CListSpinCtrl::CListSpinCtrl(QWidget* parent) : SpinButton(parent) {}

void CListSpinCtrl::SetList(std::span<const double> items, int index, bool editable) {
  m_items.assign(items.begin(), items.end());
  m_editable = editable;
  if (Buddy()) Buddy()->setReadOnly(!editable);
  // Unlike SetIndex, an out-of-range index here is reset to 0; with an empty table, index 0 points
  // at nothing, which is why the methods below check for an empty table.
  m_index = index >= 0 && index < static_cast<int>(m_items.size()) ? index : 0;
  ShowItem();
}

void CListSpinCtrl::SetIndex(int index) {
  if (index < 0 || index >= static_cast<int>(m_items.size())) return;
  m_index = index;
  ShowItem();
}

void CListSpinCtrl::OnDeltaPos(int delta) {
  if (m_items.empty()) return;
  // A text that is no number steps from the item last shown.
  const double shown = ScanDouble(BuddyText().toStdString()).value_or(m_items[m_index]);
  m_index = StepListIndex(m_items, shown, delta);
  ShowItem();
}

void CListSpinCtrl::ShowItem() {
  if (m_items.empty()) return;
  SetBuddyText(QString::fromStdString(FormatShortest(m_items[m_index])));
}

}  // namespace zemra
