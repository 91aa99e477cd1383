/*
 * Defines PNode's comparison, which compares every field, kids included.
 */
#include "Plugins/PNode.h"

namespace pellimor {

bool PNode::operator==(const PNode&) const = default;

} // namespace pellimor
