#pragma once
// Billboards. `LookAtCamera` turns its object every frame so that its forward axis points at the main
// camera; `BarLookAtCamera` so that it points straight away from it, for a flat element whose visible face
// is its back. Both find the object tagged "MainCamera" at start.

#include "platform/engine.h"

class LookAtCamera : public rw::Component {
public:
    rw::Ref<rw::SceneObject> camera;

    void on_start() override { camera = rw::find_with_tag("MainCamera"); }
    void on_update() override;

    static void reflect(rw::Reflect<LookAtCamera>& r) { r.field("camera", &LookAtCamera::camera); }
};

class BarLookAtCamera : public rw::Component {
public:
    rw::Ref<rw::SceneObject> camera;

    void on_start() override { camera = rw::find_with_tag("MainCamera"); }
    void on_update() override;

    static void reflect(rw::Reflect<BarLookAtCamera>& r) { r.field("camera", &BarLookAtCamera::camera); }
};
