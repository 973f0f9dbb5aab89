/*
 * Gives callers the product name through a linked function.
 */
#include "lib/version.hpp"

namespace swk {

const char* product_name() { return kProductName; }

}  // namespace swk
