#pragma once

// The numeric IDs of the main window's form 1008, its commands and its timers, each named once.
// A control is found on its form by its ID (the widget's object name is the number), so these
// names and the language module's form must agree; a test checks every control below against
// the form, with the class given here.

#include "net/CLWSocket.h"

namespace zemra {

// X(name, id, class) for every control of form 1008 the program addresses.
#define ZEMRA_MAIN_FORM_CONTROLS(X)                  \
  X(kToolbarPlace, 1009, QWidget)                    \
  X(kIdentityText, 1117, QLabel)                     \
  X(kSerialNumberCaption, 1076, QLabel)              \
  X(kSerialNumberEdit, 2111, QLineEdit)              \
  X(kUnitAddressCaption, 1075, QLabel)               \
  X(kUnitAddressEdit, 2112, QLineEdit)               \
  X(kProductPicture, 1062, QLabel)                   \
  X(kLogoPicture, 193, QLabel)                       \
  X(kTemperatureCaption, 1082, QLabel)               \
  X(kTemperatureBar, 1065, CTemperatureBar)          \
  X(kLabelStatus, 1058, QLabel)                      \
  X(kProcessingStatus, 1060, QLabel)                 \
  X(kInternalGauge, 1070, CInternalGauge)            \
  X(kInternalLamp, 1032, QLabel)                     \
  X(kInternalLampCaption, 1027, QLabel)              \
  X(kAlarm1Lamp, 1015, QLabel)                       \
  X(kAlarm1LampCaption, 1014, QLabel)                \
  X(kAlarm2Lamp, 1047, QLabel)                       \
  X(kAlarm2LampCaption, 1044, QLabel)                \
  X(kSignalLamp, 1050, QLabel)                       \
  X(kSignalLampCaption, 1030, QLabel)                \
  X(kObscurationLamp, 1085, QLabel)                  \
  X(kObscurationLampCaption, 1084, QLabel)           \
  X(kLaserLamp, 1017, QLabel)                        \
  X(kLaserLampCaption, 1022, QLabel)                 \
  X(kCalibrationLamp, 1020, QLabel)                  \
  X(kCalibrationLampCaption, 1083, QLabel)           \
  X(kLaserButton, 1115, QPushButton)                 \
  X(kLabelCaption, 1074, QLabel)                     \
  X(kLabelEdit, 1073, QLineEdit)                     \
  X(kCelsiusButton, 1091, QRadioButton)              \
  X(kFahrenheitButton, 1092, QRadioButton)           \
  X(kEmissivityFrame, 1090, QFrame)                  \
  X(kEmissivityCaption, 1118, QLabel)                \
  X(kEmissivityEdit, 1088, QLineEdit)                \
  X(kEmissivitySpin, 1089, CDecimalSpinCtrl)         \
  X(kEmissivityControlCaption, 1066, QLabel)         \
  X(kEmissivityFixedButton, 1086, QRadioButton)      \
  X(kEmissivityAnalogueButton, 1087, QRadioButton)   \
  X(kDriveModeCaption, 1123, QLabel)                 \
  X(kDriveNormalButton, 2114, QRadioButton)          \
  X(kDriveInvertedButton, 2115, QRadioButton)        \
  X(kProcessingGroup, 1038, QGroupBox)               \
  X(kProcessingModeCaption, 1040, QLabel)            \
  X(kProcessingNoneButton, 1004, QRadioButton)       \
  X(kProcessingAveragerButton, 1005, QRadioButton)   \
  X(kProcessingPeakPickerButton, 1006, QRadioButton) \
  X(kProcessingTrackHoldButton, 1007, QRadioButton)  \
  X(kAveragingCaption, 1001, QLabel)                 \
  X(kAveragingEdit, 1072, QLineEdit)                 \
  X(kAveragingSpin, 1055, CListSpinCtrl)             \
  X(kThresholdCaption, 1002, QLabel)                 \
  X(kThresholdEdit, 1043, QLineEdit)                 \
  X(kThresholdSpin, 1056, CDecimalSpinCtrl)          \
  X(kDecayCaption, 1003, QLabel)                     \
  X(kDecayEdit, 1045, QLineEdit)                     \
  X(kDecaySpin, 1057, CListSpinCtrl)                 \
  X(kDelayOnCaption, 1018, QLabel)                   \
  X(kDelayOnEdit, 1067, QLineEdit)                   \
  X(kDelayOnSpin, 1063, CDecimalSpinCtrl)            \
  X(kDelayOffCaption, 1019, QLabel)                  \
  X(kDelayOffEdit, 1068, QLineEdit)                  \
  X(kDelayOffSpin, 1064, CDecimalSpinCtrl)           \
  X(kPeakModeCaption, 1021, QLabel)                  \
  X(kPeakContinuousButton, 1041, QRadioButton)       \
  X(kPeakTriggeredButton, 1042, QRadioButton)        \
  X(kAlarm1Group, 1119, QGroupBox)                   \
  X(kAlarm1ModeCaption, 1124, QLabel)                \
  X(kAlarm1ModeCombo, 1130, QComboBox)               \
  X(kAlarm1LevelCaption, 1125, QLabel)               \
  X(kAlarm1LevelEdit, 1095, QLineEdit)               \
  X(kAlarm1LevelSpin, 1096, CDecimalSpinCtrl)        \
  X(kAlarm1ContactsCaption, 1126, QLabel)            \
  X(kAlarm1OpenButton, 1098, QRadioButton)           \
  X(kAlarm1ClosedButton, 1100, QRadioButton)         \
  X(kAlarm2Group, 1120, QGroupBox)                   \
  X(kAlarm2ModeCaption, 1127, QLabel)                \
  X(kAlarm2ModeCombo, 1131, QComboBox)               \
  X(kAlarm2LevelCaption, 1128, QLabel)               \
  X(kAlarm2LevelEdit, 1104, QLineEdit)               \
  X(kAlarm2LevelSpin, 1106, CDecimalSpinCtrl)        \
  X(kAlarm2ContactsCaption, 1129, QLabel)            \
  X(kAlarm2OpenButton, 1108, QRadioButton)           \
  X(kAlarm2ClosedButton, 1109, QRadioButton)         \
  X(kOutputGroup, 1033, QGroupBox)                   \
  X(kOutputSpanCaption, 1034, QLabel)                \
  X(kOutputMinimumCaption, 1121, QLabel)             \
  X(kOutputMinimumEdit, 1051, QLineEdit)             \
  X(kOutputMinimumSpin, 1054, CDecimalSpinCtrl)      \
  X(kOutputMaximumCaption, 1122, QLabel)             \
  X(kOutputMaximumEdit, 1048, QLineEdit)             \
  X(kOutputMaximumSpin, 1053, CDecimalSpinCtrl)      \
  X(kOutputModeCaption, 1079, QLabel)                \
  X(kOutput0To20Button, 1035, QRadioButton)          \
  X(kOutput4To20Button, 1036, QRadioButton)          \
  X(kCalibrationCaption, 1094, QLabel)               \
  X(kCalibrationEdit, 1111, QLineEdit)               \
  X(kCalibrationSpin, 1113, CDecimalSpinCtrl)

namespace ctl {
#define ZEMRA_NAME_CONTROL(name, id, cls) inline constexpr int name = id;
ZEMRA_MAIN_FORM_CONTROLS(ZEMRA_NAME_CONTROL)
#undef ZEMRA_NAME_CONTROL
}  // namespace ctl

// Commands of the main window: menu items, toolbar buttons and posted commands.
namespace cmd {
inline constexpr int kOk = 1;                             // Enter; does nothing in the main window
inline constexpr int kCancel = 2;                         // Escape; likewise
inline constexpr int kSocketEvent = kSocketEventCommand;  // posted by the Ethernet client
inline constexpr int kCommunicationSettings = 1093;
inline constexpr int kSaveAs = 1097;
inline constexpr int kWrite = 1099;
inline constexpr int kRead = 1102;
inline constexpr int kExit = 1103;
inline constexpr int kLaserOn = ctl::kLaserButton;
inline constexpr int kNew = 57600;
inline constexpr int kOpen = 57601;
inline constexpr int kSave = 57603;

// The trend, the recording of polls and the traffic view: commands of the program's own, in a
// range of their own.
inline constexpr int kViewTrend = 32790;
inline constexpr int kViewTraffic = 32791;
inline constexpr int kStartRecording = 32792;
inline constexpr int kStopRecording = 32793;
inline constexpr int kHelpGuide = 32794;
inline constexpr int kAbout = 32795;
}  // namespace cmd

namespace timer {
inline constexpr int kPoll = 1;
inline constexpr int kConnect = 2;
}  // namespace timer

// Resources of the language module and of the program.
namespace res {
inline constexpr int kMainForm = 1008;
inline constexpr int kMainMenu = 192;
inline constexpr int kToolbarBitmap = 1020;
inline constexpr int kLogoBitmaps[] = {2033, 2035, 2039};  // by platform version
inline constexpr int kProductBitmap = 2045;
}  // namespace res

}  // namespace zemra
