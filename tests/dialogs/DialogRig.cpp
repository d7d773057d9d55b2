/*
 * Mouse and keyboard helpers for the dialog tests. Rows are clicked at the centre of their
 * rectangle in the list's viewport, the status is read from the search-status label, and addresses
 * are typed key by key into whichever widget holds focus, so the address control's own moves
 * between its parts are exercised.
 */
#include "DialogRig.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include "dialogs/DialogIds.h"
#include "widgets/CIpAddressCtrl.h"

namespace zemra::test {

QTreeWidget* CommsRig::List() const {
  return dialog->Control<QTreeWidget>(commsctl::kUnitList);
}

void CommsRig::ClickRow(int row) {
  QTreeWidget* list = List();
  const QRect cell = list->visualItemRect(list->topLevelItem(row));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
}

void CommsRig::DoubleClickRow(int row) {
  QTreeWidget* list = List();
  // Scrolling first keeps far rows inside the viewport, such as row 201 of 255, because a click
  // outside it would miss the item.
  list->scrollToItem(list->topLevelItem(row));
  const QRect cell = list->visualItemRect(list->topLevelItem(row));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell.center());
}

QString CommsRig::Status() const {
  // The configuration request is expected to reach the unit's old address only once, and the
  // unit's restart must finish before the queued double-click can open anything.
  return dialog->Control<QLabel>(commsctl::kSearchStatus)->text();
}

void TypeAddress(CIpAddressCtrl* field, const QString& text) {
  QWidget* window = field->window();
  // The window must be active before keys are sent, or they would not reach the focused field.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  field->ClearAddress();
  field->Field(0)->setFocus();
  ASSERT_TRUE(SpinUntil([&] { return field->Field(0)->hasFocus(); }, 2000));
  for (QChar key : text) {
    // The focused widget is looked up again for each key, so the keys follow focus as the control
    // moves it from one part to the next.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, key.toLatin1());
  }
}

}  // namespace zemra::test
