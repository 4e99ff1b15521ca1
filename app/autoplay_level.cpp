// Autoplay drivers for the level and free-drive scenes.

#include "app/autoplay.h"

namespace rw::app {

void register_level_drivers() {}

}  // namespace rw::app
