// Reaches the runtime past the include path.
#include "../runtime/core/world.h"
