// Every control the program names is on form 1008 of the language module, with the class the
// code expects of it.
#include <gtest/gtest.h>

#include <QMetaObject>
#include <QWidget>
#include <set>

#include "WindowRig.h"
#include "widgets/ControlIds.h"

namespace zemra {
namespace {

struct NamedControl {
  const char* name;
  int id;
  const char* className;
};

constexpr NamedControl kNamedControls[] = {
#define ZEMRA_LIST_CONTROL(name, id, cls) {#name, id, #cls},
    ZEMRA_MAIN_FORM_CONTROLS(ZEMRA_LIST_CONTROL)
#undef ZEMRA_LIST_CONTROL
};

// True when `widget` is of class `className` or derives from it, with or without the program's
// namespace.
bool IsA(const QWidget& widget, const QString& className) {
  for (const QMetaObject* meta = widget.metaObject(); meta; meta = meta->superClass()) {
    QString name = QString::fromLatin1(meta->className());
    if (name == className || name == QStringLiteral("zemra::") + className) return true;
  }
  return false;
}

TEST(ControlIds, everyNamedControlIsOnTheFormWithItsClass) {
  WindowRig rig;
  rig.Build();
  std::set<int> seen;
  for (const NamedControl& control : kNamedControls) {
    EXPECT_TRUE(seen.insert(control.id).second) << control.name << " repeats ID " << control.id;
    QWidget* widget = rig.window->Control(control.id);
    ASSERT_NE(widget, nullptr) << control.name << " (" << control.id << ") is not on the form";
    EXPECT_TRUE(IsA(*widget, QString::fromLatin1(control.className)))
        << control.name << " (" << control.id << ") is a " << widget->metaObject()->className()
        << ", not a " << control.className;
  }
}

}  // namespace
}  // namespace zemra
