#pragma once

namespace zemra {

// The screen the test program runs on: its logical size and its scale factor.
struct ScreenSpec {
  int width = 0;
  int height = 0;
  double scale = 1.0;
};

const ScreenSpec& TestScreen();

}  // namespace zemra
