#pragma once

// What the script's relaunch leaves for the program's end.

namespace pellucor {

// How long, in real time, a copy that relaunched stays before it ends, as a
// copy slow to quit would; 0 unless the script asked.
double relaunchLinger();

}  // namespace pellucor
