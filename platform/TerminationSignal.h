#pragma once

// The request to end that a desktop session or a terminal sends a program (SIGTERM, SIGINT,
// SIGHUP), turned into something an event loop can wait on, so that the program can close as
// the user would close it, settings saved, instead of being cut off.

namespace zemra {

// Catches those signals from now on and returns a descriptor that becomes readable when one
// arrives (one byte per signal); -1 when that cannot be set up, and the signals then keep
// their default effect. A signal caught once has its default effect again, so a second one
// ends the program at once. For the program's main thread, once.
int TerminationSignalDescriptor();

// Takes the bytes waiting on the descriptor, so that it stops being readable.
void DrainTerminationSignals(int descriptor);

}  // namespace zemra
