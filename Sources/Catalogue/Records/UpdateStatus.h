#pragma once

namespace pellimor {

// Whether a library's Final Cut Pro version suits the installed Final Cut Pro: the same or
// compatible, older (the library needs updating), newer than it, or not to be told (no
// version known on either side).
enum class UpdateStatus { current, needsUpdate, tooNew, unknown };

} // namespace pellimor
