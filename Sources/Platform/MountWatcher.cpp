/*
 * Defines MountEvents' defaulted destructor out of line, in this file.
 */
#include "Platform/MountWatcher.h"

namespace pellimor::platform {

MountEvents::~MountEvents() = default;

} // namespace pellimor::platform
