/*
 * Calls the engine's registration and then that of each game module, behind a static flag, so
 * repeated calls are harmless and only the first does the work.
 */
#include "app/register_all_types.h"

#include "combat/register.h"
#include "game/register.h"
#include "menu/register.h"
#include "ocean/register.h"
#include "play/register.h"
#include "ramp/register.h"
#include "runtime/register_engine_types.h"

namespace rw::app {

void register_all_types() {
    static bool done = false;
    if (done) return;
    done = true;
    runtime::register_engine_types();
    game::register_types();
    combat::register_types();
    play::register_types();
    ramp::register_types();
    menu::register_types();
    ocean::register_types();
}

}  // namespace rw::app
