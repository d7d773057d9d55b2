#pragma once

#include <QButtonGroup>
#include <initializer_list>
#include <map>

class QWidget;

namespace zemra {

// The panel's radio groups, each known by the ID of its first button, with its buttons given
// explicit indices in the panel's order, so that "the index from the group's first button" is
// what the buttons say and not where the form happens to put them. The buttons of one group
// exclude each other and nothing else (on the form several groups share a parent).
class RadioGroups {
 public:
  // Makes a group of the buttons `ids` (in index order) found on `form`; the first ID names it.
  void Add(QWidget* form, std::initializer_list<int> ids);

  // The group named by its first button; null when there is none.
  QButtonGroup* Group(int firstId) const;
  // The index of the checked button, -1 when none is.
  int Index(int firstId) const;
  // Checks the button at `index`; any other index leaves every button of the group unchecked.
  void SetIndex(int firstId, int index);

 private:
  std::map<int, QButtonGroup*> m_groups;  // owned by the form
};

}  // namespace zemra
