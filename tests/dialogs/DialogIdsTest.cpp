// Every control the dialogs name is on its form of the program's own resources, with the class
// the code expects of it.
#include <gtest/gtest.h>

#include <QMetaObject>
#include <QWidget>
#include <set>

#include "DialogRig.h"
#include "dialogs/DialogIds.h"

namespace zemra::test {
namespace {

// Each entry pairs a control's name and ID with the class name the dialogs' code expects of it.
struct NamedControl {
  const char* name;
  int id;
  const char* className;
};

// Each listed control becomes an entry whose name and class are the macro's arguments turned into
// strings.
#define ZEMRA_LIST_CONTROL(name, id, cls) {#name, id, #cls},
constexpr NamedControl kCommsControls[] = {ZEMRA_COMMS_FORM_CONTROLS(ZEMRA_LIST_CONTROL)};
constexpr NamedControl kDeviceControls[] = {ZEMRA_DEVICE_FORM_CONTROLS(ZEMRA_LIST_CONTROL)};
#undef ZEMRA_LIST_CONTROL

// This walks up the widget's meta-object chain, so a subclass passes too, and both the bare name
// and the "zemra::" form are accepted.
bool IsA(const QWidget& widget, const QString& className) {
  for (const QMetaObject* meta = widget.metaObject(); meta; meta = meta->superClass()) {
    const QString name = QString::fromLatin1(meta->className());
    if (name == className || name == QStringLiteral("zemra::") + className) return true;
  }
  return false;
}

template <class Dialog, std::size_t N>
void ExpectControls(const Dialog& dialog, const NamedControl (&controls)[N]) {
  std::set<int> seen;
  for (const NamedControl& control : controls) {
    // A repeated ID is reported, but checking goes on. A missing control ends the check at once,
    // so the controls after it are left unchecked.
    EXPECT_TRUE(seen.insert(control.id).second) << control.name << " repeats ID " << control.id;
    QWidget* widget = dialog.Control(control.id);
    ASSERT_NE(widget, nullptr) << control.name << " (" << control.id << ") is not on the form";
    EXPECT_TRUE(IsA(*widget, QString::fromLatin1(control.className)))
        << control.name << " (" << control.id << ") is a " << widget->metaObject()->className()
        << ", not a " << control.className;
  }
}

TEST(DialogIds, everyNamedControlIsOnTheCommunicationSettingsFormWithItsClass) {
  CommsRig rig;
  rig.adapters = [] { return std::vector<Adapter>{}; };  // nothing to wait for
  rig.Open();
  EXPECT_EQ(rig.dialog->windowTitle(), QStringLiteral("Communication Settings"));
  ExpectControls(*rig.dialog, kCommsControls);
}

TEST(DialogIds, everyNamedControlIsOnTheDeviceSettingsFormWithItsClass) {
  ScriptedPrompts prompts;
  CDeviceCommsDlg dialog(UnitInfo{"127.0.1.1", "255.0.0.0", "02:5A:4D:00:00:01", "0.0.0.0", true},
                         prompts, QStringLiteral("ZEMRAnet"));
  // Without a loaded template the form has no controls, so the check stops here.
  ASSERT_TRUE(dialog.HasTemplate());
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Device Settings"));
  ExpectControls(dialog, kDeviceControls);
}

}  // namespace
}  // namespace zemra::test
