#include "ocean/register.h"

#include "platform/reflect.h"

namespace ocean {

void register_types() {}

}  // namespace ocean
