/*
 * Loads forms with QUiLoader, extended with the program's own widget classes. createWidget builds
 * the five custom classes itself and names each one. LoadForm reads the description from memory,
 * then binds every spin control that has a "buddy" property to the QLineEdit of that name on the
 * form.
 */
#include "widgets/FormLoader.h"

#include <QBuffer>
#include <QLineEdit>
#include <QWidget>

#include "widgets/CDecimalSpinCtrl.h"
#include "widgets/CInternalGauge.h"
#include "widgets/CIpAddressCtrl.h"
#include "widgets/CListSpinCtrl.h"
#include "widgets/CTemperatureBar.h"

namespace zemra {

QWidget* FormLoader::createWidget(const QString& className, QWidget* parent, const QString& name) {
  QWidget* widget = nullptr;
  if (className == QLatin1String("CDecimalSpinCtrl")) {
    widget = new CDecimalSpinCtrl(parent);
  } else if (className == QLatin1String("CListSpinCtrl")) {
    widget = new CListSpinCtrl(parent);
  } else if (className == QLatin1String("CTemperatureBar")) {
    widget = new CTemperatureBar(parent);
  } else if (className == QLatin1String("CInternalGauge")) {
    widget = new CInternalGauge(parent);
  } else if (className == QLatin1String("CIpAddressCtrl")) {
    widget = new CIpAddressCtrl(parent);
  } else {
    // Any other class name goes to the base loader along with the name.
    return QUiLoader::createWidget(className, parent, name);
  }
  widget->setObjectName(name);
  return widget;
}

std::unique_ptr<QWidget> LoadForm(const QByteArray& description) {
  // An empty description gives null before any parsing.
  if (description.isEmpty()) return nullptr;
  QBuffer buffer;
  buffer.setData(description);
  if (!buffer.open(QIODevice::ReadOnly)) return nullptr;
  FormLoader loader;
  std::unique_ptr<QWidget> form(loader.load(&buffer));
  if (!form) return nullptr;
  // Buddies are bound only after the whole form is built, so the edits exist; a name with no
  // matching QLineEdit hands SetBuddy a null pointer.
  for (SpinButton* spin : form->findChildren<SpinButton*>()) {
    const QString buddy = spin->property("buddy").toString();
    if (!buddy.isEmpty()) spin->SetBuddy(form->findChild<QLineEdit*>(buddy));
  }
  return form;
}

}  // namespace zemra
