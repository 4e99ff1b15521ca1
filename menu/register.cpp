#include "menu/register.h"

#include "menu/custom_analytics.h"
#include "menu/sounds_manager.h"
#include "platform/reflect.h"

namespace menu {

void register_types() {
    rw::TypeRegistry& registry = rw::TypeRegistry::instance();
    registry.record<CustomAnalytics>("CustomAnalytics");
    registry.component<SoundsManager>("SoundsManager");
}

}  // namespace menu
