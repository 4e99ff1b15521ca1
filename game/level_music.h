#pragma once
// The race music of a play scene: when the scene starts, the sound manager switches to a random
// in-level track. The level and free-drive scenes each hold one; it is how ToGamePlay gets called.

#include "platform/engine.h"

class LevelMusic : public rw::Component {
public:
    void on_start() override;
};
