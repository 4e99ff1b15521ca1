// Autoplay drivers for the start-up and main-menu scenes.

#include "app/autoplay.h"

namespace rw::app {

void register_menu_drivers() {}

}  // namespace rw::app
