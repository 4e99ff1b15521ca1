#include "combat/register.h"

#include "platform/reflect.h"

namespace combat {

void register_types() {}

}  // namespace combat
