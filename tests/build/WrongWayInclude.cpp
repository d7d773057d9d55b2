// Compiled only by the test that checks the layering: a core library including a window header
// must not compile.
#include "ui/WindowTimers.h"
