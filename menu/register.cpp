#include "menu/register.h"

#include "platform/reflect.h"

namespace menu {

void register_types() {}

}  // namespace menu
