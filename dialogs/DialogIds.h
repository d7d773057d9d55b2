#pragma once

// The numeric IDs of the controls of the Communication Settings form (156) and the Device
// Settings form (166), each named once. A control is found on its form by its ID (the widget's
// object name is the number); a test checks every control below against its form, with the
// class given here. IDs from 3001 on are controls of this program's own that the forms add: the
// search's status line, the note on the unit's address mode and the unit's password.

namespace zemra {

// X(name, id, class) for every control of form 156 the dialog addresses.
#define ZEMRA_COMMS_FORM_CONTROLS(X)         \
  X(kSerialModeButton, 1033, QRadioButton)   \
  X(kEthernetModeButton, 1034, QRadioButton) \
  X(kUnitList, 1039, QTreeWidget)            \
  X(kSearchButton, 1040, QPushButton)        \
  X(kSearchStatus, 3001, QLabel)             \
  X(kPortTextEdit, 1037, QLineEdit)          \
  X(kIpAddressField, 1035, CIpAddressCtrl)   \
  X(kAddressCaption, 1029, QLabel)           \
  X(kLineAddressCombo, 1028, QComboBox)      \
  X(kOneToOneCheck, 1032, QCheckBox)         \
  X(kSerialPortCaption, 1030, QLabel)        \
  X(kSerialPortCombo, 1031, QComboBox)       \
  X(kBaudRateCaption, 1027, QLabel)          \
  X(kBaudRateCombo, 1026, QComboBox)         \
  X(kOkButton, 1, QPushButton)               \
  X(kCancelButton, 2, QPushButton)

// X(name, id, class) for every control of form 166 the dialog addresses.
#define ZEMRA_DEVICE_FORM_CONTROLS(X)       \
  X(kMacAddressEdit, 1041, QLineEdit)       \
  X(kStaticButton, 1042, QRadioButton)      \
  X(kDhcpButton, 1043, QRadioButton)        \
  X(kAddressModeNote, 3002, QLabel)         \
  X(kIpAddressField, 1035, CIpAddressCtrl)  \
  X(kSubnetMaskField, 1044, CIpAddressCtrl) \
  X(kGatewayField, 1045, CIpAddressCtrl)    \
  X(kPasswordEdit, 3003, QLineEdit)         \
  X(kOkButton, 1, QPushButton)              \
  X(kCancelButton, 2, QPushButton)

#define ZEMRA_NAME_DIALOG_CONTROL(name, id, cls) inline constexpr int name = id;
namespace commsctl {
ZEMRA_COMMS_FORM_CONTROLS(ZEMRA_NAME_DIALOG_CONTROL)
}  // namespace commsctl
namespace devicectl {
ZEMRA_DEVICE_FORM_CONTROLS(ZEMRA_NAME_DIALOG_CONTROL)
}  // namespace devicectl
#undef ZEMRA_NAME_DIALOG_CONTROL

}  // namespace zemra
