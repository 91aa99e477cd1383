#pragma once

#include <functional>

class QObject;

// A quitting signal (SIGTERM, SIGINT, SIGHUP) quits the windowed program as its Quit command
// does, so the lock on the catalogue is let go and the catalogue ends as it would on a quit.
// The handler only notes the signal and writes a byte into a pipe that the event loop reads.
// Main thread only; the handler itself is async-signal-safe.
namespace pellimor::QuitSignals {

// Catches the quitting signals from now on, except one ignored by whoever started the program
// (nohup, a shell's background job), which stays ignored. Once is enough; later calls do
// nothing. A second signal ends the process at once, as it would have without this.
void catchSignals();

// Once the event loop runs, a signal caught (also one that came before) calls `quit` and then
// ends the event loop, and a question's own loop should one be open. `parent` owns what reads
// the pipe. Nothing when catchSignals() was not called.
void follow(std::function<void()> quit, QObject* parent);

// With everything let go, ends the process as the caught signal would have ended it, so whoever
// started it learns why it ended; returns when no signal was caught.
void endAsSignalled();

} // namespace pellimor::QuitSignals
