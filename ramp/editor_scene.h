#pragma once
// The ramp editor's scene pieces around AdditionalWorks: the camera that frames the newest piece, and
// the main-menu button that opens the editor.

#include "platform/engine.h"

/// Keeps its camera at `offset` from `target` and looking at it, every frame.
class EditorCamera : public rw::Component {
public:
    rw::Ref<rw::Transform> target;
    rw::Vec3 offset{10.0f, 8.0f, -10.0f};

    void on_update() override;

    static void reflect(rw::Reflect<EditorCamera>& r) {
        r.field("target", &EditorCamera::target).field("offset", &EditorCamera::offset);
    }
};

/// The main menu's ramp-editor button: loads the editor's scene.
class RampEditorButton : public rw::Component {
public:
    /// The scene the editor lives in.
    static constexpr const char* k_editor_scene = "RampEditor";

    void LoadEditor();

    static void reflect(rw::Reflect<RampEditorButton>& r) {
        r.op("LoadEditor", &RampEditorButton::LoadEditor);
    }
};
