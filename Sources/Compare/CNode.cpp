/*
 * Defines the Compare row's defaulted equality, over every field and its kids.
 */
#include "Compare/CNode.h"

namespace pellimor {

bool CNode::operator==(const CNode&) const = default;

} // namespace pellimor
