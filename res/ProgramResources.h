#pragma once

#include <QString>

namespace zemra {

// The program's own resources, compiled into the executable (the language module supplies the
// rest): the application icon 128, the indicator lamps 140 (red), 141 (grey) and 142 (green),
// toolbar 154, and the forms of the Communication Settings (156) and Device Settings (166)
// dialogs.
inline constexpr int kAppIcon = 128;
inline constexpr int kRedLamp = 140;
inline constexpr int kGreyLamp = 141;
inline constexpr int kGreenLamp = 142;
inline constexpr int kToolbar = 154;
inline constexpr int kCommsSettingsForm = 156;
inline constexpr int kDeviceSettingsForm = 166;

QString ProgramIconPath(int id);
// The toolbar's description: its button size and the command of each button, in order.
QString ProgramToolbarPath(int id);
QString ProgramBitmapPath(int id);
// A dialog's Designer form.
QString ProgramFormPath(int id);
// The short guide to the window (HTML).
QString ProgramGuidePath();

}  // namespace zemra
