#include "play/register.h"

#include "platform/reflect.h"

namespace play {

void register_types() {}

}  // namespace play
