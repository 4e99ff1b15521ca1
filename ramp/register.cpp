/*
 * Ties each ramp component class to a text name in the shared type registry. The names are string
 * literals that match the class names, so renaming a class leaves its registered name as it was. A
 * new component needs its own line here to be registered with the others.
 */
#include "ramp/register.h"

#include "platform/reflect.h"
#include "ramp/additional_works.h"
#include "ramp/custom_ramp_spot.h"
#include "ramp/customized_ramp_holder.h"
#include "ramp/editor_scene.h"
#include "ramp/first_track.h"
#include "ramp/stored_ramp.h"
#include "ramp/track_socket_holder.h"

namespace ramp {

void register_types() {
    rw::TypeRegistry& registry = rw::TypeRegistry::instance();
    registry.component<TrackSocketHolder>("TrackSocketHolder");
    registry.component<FirstTrack>("FirstTrack");
    registry.component<CustomizedRampHolder>("CustomizedRampHolder");
    registry.component<StoredRamp>("StoredRamp");
    registry.component<AdditionalWorks>("AdditionalWorks");
    registry.component<EditorCamera>("EditorCamera");
    registry.component<RampEditorButton>("RampEditorButton");
    registry.component<CustomRampSpot>("CustomRampSpot");
    registry.component<FinishLine>("FinishLine");
    registry.component<RampCountDown>("RampCountDown");
}

}  // namespace ramp
