#pragma once

#include "Shell/SingleInstance.h"

namespace pellimor {

class Catalog;

// A later start's request carried out by the running window, the way the window's own first
// appearance acts on its arguments (StartupPlan::decideStartup): "--resume" resumes the paused
// scan, "--scan" with paths scans them (relative ones from the request's working folder),
// and neither asks only for the window to come forward. Unlike a first appearance it never
// asks "Refresh the scan?" or refreshes the watched folders, and while a scan is under way it
// starts nothing: what a later start asked for is then refused, not dropped in silence.
//
// A request comes over a socket, where any text can arrive: one with an argument that can't be
// a path, or a working folder that is not an absolute path, is refused whole (notAPath) before
// anything is started or stored. Main thread only.
namespace HandedStart {

SingleInstance::Outcome carryOut(Catalog& catalog, const SingleInstance::Request& request);

// Text a path can be: not empty, without a NUL (where the system reads a path it ends there,
// so a scan would reach another folder than the one stored) and with nothing a file name can't
// hold (a lone half of a surrogate pair).
bool canBeAPath(const QString& text);
// Every argument can be a file name's text (or is empty, where it is no path), every path
// after "--scan" can be a path, and the working folder is an absolute one.
bool wellFormed(const SingleInstance::Request& request);

} // namespace HandedStart

} // namespace pellimor
