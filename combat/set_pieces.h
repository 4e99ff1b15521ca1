#pragma once
// Two components of the authored scenes that carry data and no behaviour: `getposition` holds a list of
// spawn-point transforms, `fireclick` nothing.

#include <vector>

#include "platform/engine.h"

class getposition : public rw::Component {
public:
    std::vector<rw::Ref<rw::Transform>> SpawnPoint;

    static void reflect(rw::Reflect<getposition>& r) { r.field("SpawnPoint", &getposition::SpawnPoint); }
};

class fireclick : public rw::Component {};
