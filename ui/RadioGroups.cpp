/*
 * Wraps buttons found on a form into exclusive QButtonGroups filed by their first ID. Index and
 * SetIndex reach a group only through that map, so before Add they return -1 or do nothing.
 */
#include "ui/RadioGroups.h"

#include <QAbstractButton>
#include <QWidget>

namespace zemra {

void RadioGroups::Add(QWidget* form, std::initializer_list<int> ids) {
  if (!form || ids.size() == 0) return;
  auto* group = new QButtonGroup(form);
  group->setExclusive(true);
  int index = 0;
  for (int id : ids) {
    // Buttons are found by object name, the decimal ID. A missing button is skipped but still uses
    // up its index, so {10, 11, 12} without 11 gives indices 0 and 2.
    if (auto* button = form->findChild<QAbstractButton*>(QString::number(id))) {
      // Without this, Qt's own exclusivity would span every group sharing the parent.
      button->setAutoExclusive(false);
      group->addButton(button, index);
    }
    ++index;
  }
  m_groups[*ids.begin()] = group;
}

QButtonGroup* RadioGroups::Group(int firstId) const {
  auto it = m_groups.find(firstId);
  return it == m_groups.end() ? nullptr : it->second;
}

int RadioGroups::Index(int firstId) const {
  QButtonGroup* group = Group(firstId);
  return group ? group->checkedId() : -1;
}

void RadioGroups::SetIndex(int firstId, int index) {
  QButtonGroup* group = Group(firstId);
  if (!group) return;
  if (QAbstractButton* button = group->button(index)) {
    button->setChecked(true);
    return;
  }
  // An exclusive group keeps one button checked; to show no choice it lets go for a moment.
  group->setExclusive(false);
  for (QAbstractButton* button : group->buttons()) button->setChecked(false);
  group->setExclusive(true);
}

}  // namespace zemra
