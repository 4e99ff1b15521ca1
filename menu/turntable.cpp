/*
 * Turns the object by speed times unscaled frame time: 20 over 0.5 s gives 10 degrees.
 */
#include "menu/turntable.h"

#include "platform/reflect.h"
#include "platform/time.h"

namespace menu {

void Turntable::on_update() {
    transform().rotate({0.0f, speed * rw::time::unscaled_delta(), 0.0f}, false);
}

void Turntable::reflect(rw::Reflect<Turntable>& r) {
    r.field("speed", &Turntable::speed);
}

}  // namespace menu
