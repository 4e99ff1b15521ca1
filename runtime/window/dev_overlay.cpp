/*
 * Draws an ImGui debug overlay over the finished frame: timings and world settings, a tree of
 * scene objects, and an inspector for the selected one. `event` feeds SDL input to ImGui and tells
 * the caller whether ImGui wants it; `draw` then builds the three windows and renders them. The
 * tree and the inspector share `m_selected`, set by a click in the tree. Component fields are
 * edited through reflection by the recursive `edit_value`. While `m_visible` is false, both
 * `event` and `draw` do nothing.
 */
#include "runtime/window/dev_overlay.h"

#include <SDL.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/math.h"
#include "runtime/window/font.h"
#include "runtime/window/gl.h"
#include "runtime/window/gl_context.h"

namespace rw::window {

namespace {

/// An editor for one reflected value at `data`; writes go through the type's own setter.
void edit_value(const char* label, const TypeDesc& type, void* data) {
    // ImGui identifies widgets by label within the ID stack, so the value's address keeps equal
    // labels apart, such as element "0" of two lists. Every case must reach the `PopID` at the
    // end, so leave the switch with `break`, not `return`.
    ImGui::PushID(data);
    switch (type.kind) {
        case ValueKind::Bool: {
            // ImGui edits a local copy, and the setter runs only in a frame where the widget
            // reports a change. The other editable cases work the same way.
            bool b = type.get_value(data).as_bool();
            if (ImGui::Checkbox(label, &b)) type.set_value(data, Value(b));
            break;
        }
        case ValueKind::Int: {
            int i = static_cast<int>(type.get_value(data).as_int());
            if (ImGui::DragInt(label, &i)) type.set_value(data, Value(std::int64_t{i}));
            break;
        }
        case ValueKind::Float: {
            auto f = static_cast<float>(type.get_value(data).as_number());
            if (ImGui::DragFloat(label, &f, 0.05f)) type.set_value(data, Value(double{f}));
            break;
        }
        case ValueKind::String: {
            char buffer[256];
            // The text is cut to 255 bytes plus the terminator.
            std::snprintf(buffer, sizeof buffer, "%s", type.get_value(data).as_string().c_str());
            if (ImGui::InputText(label, buffer, sizeof buffer))
                type.set_value(data, Value(std::string(buffer)));
            break;
        }
        case ValueKind::Vector2:
        case ValueKind::Vector3:
        case ValueKind::Vector4:
        case ValueKind::Colour: {
            const Value v = type.get_value(data);
            // One four-component buffer serves all the vector kinds, with missing components left
            // at zero: a `Vec2` of (3, 4) becomes (3, 4, 0, 0). The ImGui calls take the address
            // of `x.x` and touch only as many floats as the kind has.
            Vec4 x{0.0f};
            if (const auto* v2 = std::get_if<Vec2>(&v.data())) x = Vec4(*v2, 0.0f, 0.0f);
            if (const auto* v3 = std::get_if<Vec3>(&v.data())) x = Vec4(*v3, 0.0f);
            if (const auto* v4 = std::get_if<Vec4>(&v.data())) x = *v4;
            bool changed = false;
            if (type.kind == ValueKind::Colour)
                changed = ImGui::ColorEdit4(label, &x.x);
            else if (type.kind == ValueKind::Vector2)
                changed = ImGui::DragFloat2(label, &x.x, 0.05f);
            else if (type.kind == ValueKind::Vector3)
                changed = ImGui::DragFloat3(label, &x.x, 0.05f);
            else
                changed = ImGui::DragFloat4(label, &x.x, 0.05f);
            if (changed) {
                // Narrow back to the kind's own width, so the setter receives the same vector type
                // that was read.
                if (type.kind == ValueKind::Vector2)
                    type.set_value(data, Value(Vec2(x)));
                else if (type.kind == ValueKind::Vector3)
                    type.set_value(data, Value(Vec3(x)));
                else
                    type.set_value(data, Value(x));
            }
            break;
        }
        case ValueKind::Enum: {
            const auto current = static_cast<std::int32_t>(type.get_value(data).as_int());
            const std::string name(type.enum_name(current));
            // `EndCombo` may be called only when `BeginCombo` returned true, that is, while the
            // list is open.
            if (ImGui::BeginCombo(label, name.c_str())) {
                for (const auto& [n, value] : type.enumerators)
                    if (ImGui::Selectable(n.c_str(), value == current))
                        type.set_value(data, Value(std::int64_t{value}));
                ImGui::EndCombo();
            }
            break;
        }
        case ValueKind::Ref: {
            // References are shown but can't be edited. A `dynamic_cast` of null gives null, so an
            // empty reference falls through all three tests to "(none)". A component shows as its
            // name, a colon and its class name.
            const Object* target = detail::resolve(type.get_handle(data));
            const auto* object = dynamic_cast<const SceneObject*>(target);
            const auto* component = dynamic_cast<const Component*>(target);
            const auto* asset = dynamic_cast<const Asset*>(target);
            const std::string shown = object != nullptr ? object->name()
                                      : component != nullptr
                                          ? component->name() + ":" + component->class_info().name
                                      : asset != nullptr ? "asset " + asset->path()
                                                         : std::string("(none)");
            ImGui::LabelText(label, "%s", shown.c_str());
            break;
        }
        case ValueKind::List: {
            const std::size_t n = type.list_size(data);
            // The label doubles as the node's ID, while the visible text adds the element count,
            // as in "wheels [4]". Keeping the count out of the ID lets the node stay open when the
            // list grows or shrinks.
            if (ImGui::TreeNode(label, "%s [%zu]", label, n)) {
                for (std::size_t i = 0; i < n; ++i)
                    edit_value(std::to_string(i).c_str(), *type.element, type.list_at(data, i));
                ImGui::TreePop();
            }
            break;
        }
        case ValueKind::Record: {
            if (ImGui::TreeNode(label)) {
                // Fields declared by the record itself come first, then those of each base class
                // up the chain. `address` turns the record's pointer into that of the field, and
                // recursion handles nested records and lists.
                for (const ClassInfo* c = type.record; c != nullptr; c = c->base)
                    for (const FieldInfo& f : c->fields) edit_value(f.name.c_str(), *f.type, f.address(data));
                ImGui::TreePop();
            }
            break;
        }
        // These kinds have no editor here; just the type name is shown.
        case ValueKind::Rotation:
        case ValueKind::Listener:
            ImGui::LabelText(label, "(%s)", type.name.c_str());
            break;
    }
    ImGui::PopID();
}

}  // namespace

DevOverlay::DevOverlay(GlContext& context) : m_context(context) {
    // The context must exist before `GetIO`, the style call and both backend initialisers, which
    // all work on the current context.
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // A null name stops ImGui from writing its settings file, so window positions aren't kept
    // between runs and the `FirstUseEver` placements apply afresh on each start.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    const std::filesystem::path font = Font::default_file();
    std::error_code error;
    // The `error_code` overload reports a failed lookup as false instead of throwing. With no font
    // added, ImGui falls back to its built-in one.
    if (std::filesystem::exists(font, error)) io.Fonts->AddFontFromFileTTF(font.c_str(), 15.0f);
    ImGui::StyleColorsDark();
    ImGui_ImplSDL2_InitForOpenGL(context.window(), context.gl());
    // The version line is put at the head of the backend's shaders, so the GL context has to
    // support GLSL 3.30.
    ImGui_ImplOpenGL3_Init("#version 330 core");
}

DevOverlay::~DevOverlay() {
    // Torn down in reverse order of setup: the backends release their resources while the ImGui
    // context still exists.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

bool DevOverlay::event(const SDL_Event& e) {
    if (!m_visible) return false;
    // ImGui sees every event while visible, including those for which the function returns false,
    // because it needs them to track its own state.
    ImGui_ImplSDL2_ProcessEvent(&e);
    const ImGuiIO& io = ImGui::GetIO();
    switch (e.type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
            // True when ImGui wants the mouse, for example with the pointer over one of its
            // windows or during a drag that began there.
            return io.WantCaptureMouse;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT:
            // True when ImGui wants the keyboard, as it does while a text field is being edited.
            return io.WantCaptureKeyboard;
        default:
            return false;
    }
}

void DevOverlay::draw(runtime::World& world, const FrameTimes& times) {
    if (!m_visible) return;
    // A moving average keeps the number readable: the first frame sets it, and later ones count
    // for a tenth. From an average of 16 ms, a single 26 ms frame moves it to 17.
    m_frame_ms = m_frame_ms <= 0.0 ? times.frame_ms : m_frame_ms * 0.9 + times.frame_ms * 0.1;
    // Both backends must start their frame before `ImGui::NewFrame`, which uses the display size,
    // time and input they supply.
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();

    ImGui::SetNextWindowPos({10, 10}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({300, 300}, ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Engine")) {
        ImGui::Text("frame %.2f ms (%.0f a second)", m_frame_ms,
                    m_frame_ms > 0.0 ? 1000.0 / m_frame_ms : 0.0);
        ImGui::Text("logic and physics %.2f ms", times.logic_ms);
        ImGui::Text("render submission %.2f ms", times.render_ms);
        // Passes that took no measurable time are left out of the list.
        for (std::size_t i = 0; i < k_pass_count; ++i)
            if (times.passes.ms[i] > 0.0)
                ImGui::Text("  %-12s %6.2f ms", k_pass_names[i].data(), times.passes.ms[i]);
        ImGui::Text("scene \"%s\", frame %lld", world.active_scene_name().c_str(),
                    static_cast<long long>(world.frame_count()));
        float scale = world.time_scale();
        if (ImGui::SliderFloat("time scale", &scale, 0.0f, 2.0f)) world.set_time_scale(scale);
        int quality = world.quality_level;
        if (ImGui::SliderInt("quality", &quality, 0, static_cast<int>(world.quality_levels.size()) - 1))
            world.quality_level = quality;
    }
    // `End` is required even when `Begin` returned false for a collapsed window, so it stays
    // outside the `if`. The other two windows follow the same rule.
    ImGui::End();
    scene_window(world);
    inspector_window(world);

    // `Render` closes the frame and produces the draw data used below, so all windows must be
    // built before it.
    ImGui::Render();
    int w = 0;
    int h = 0;
    // The viewport needs the size in pixels, which on a high-density display can differ from the
    // window size.
    m_context.drawable_size(w, h);
    // Framebuffer 0 is the window itself; binding it puts the overlay there whatever target was
    // bound before.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, w, h);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void DevOverlay::scene_window(runtime::World& world) {
    ImGui::SetNextWindowPos({10, 190}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({300, 420}, ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Scene")) {
        for (SceneObject* root : world.scene_roots()) tree(*root);
        // The separator and heading appear only if there are persistent objects to list.
        if (!world.persistent_roots().empty()) {
            ImGui::Separator();
            ImGui::TextDisabled("kept across loads");
            for (SceneObject* root : world.persistent_roots()) tree(*root);
        }
    }
    ImGui::End();
}

void DevOverlay::tree(SceneObject& object) {
    // With `OpenOnArrow`, a click on the name selects the object without also unfolding it.
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (object.children().empty()) flags |= ImGuiTreeNodeFlags_Leaf;
    if (m_selected.get() == &object) flags |= ImGuiTreeNodeFlags_Selected;
    // Inactive objects are dimmed. The colour is popped before the children are drawn, so each
    // child is dimmed by its own state; push and pop must test the same condition to stay
    // balanced.
    if (!object.active_in_hierarchy())
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    // Using the object's address as the ID keeps siblings with equal names apart and preserves the
    // open state through a rename.
    const bool open = ImGui::TreeNodeEx(&object, flags, "%s", object.name().c_str());
    if (!object.active_in_hierarchy()) ImGui::PopStyleColor();
    // `IsItemClicked` refers to the last item submitted, so it has to come before the children are
    // drawn.
    if (ImGui::IsItemClicked()) m_selected = &object;
    if (open) {
        for (SceneObject* child : object.children()) tree(*child);
        // Needed for leaves too: ImGui treats them as open, so `TreeNodeEx` returns true and
        // pushes a level.
        ImGui::TreePop();
    }
}

void DevOverlay::inspector_window(runtime::World& world) {
    ImGui::SetNextWindowPos({320, 10}, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize({380, 600}, ImGuiCond_FirstUseEver);
    if (ImGui::Begin("Inspector")) {
        // The selection may be null, so it is fetched afresh each frame and tested before use.
        SceneObject* object = m_selected.get();
        if (object == nullptr) {
            ImGui::TextDisabled("select an object in the scene tree");
        } else {
            ImGui::Text("%s  (tag %s)", object->name().c_str(), object->tag().c_str());
            // This is the object's own flag, not the combined state: a child of an inactive parent
            // can be ticked here and still be dimmed in the tree.
            bool active = object->active_self();
            if (ImGui::Checkbox("active", &active)) world.set_active(*object, active);
            Transform& t = object->transform();
            // Position, rotation and scale are relative to the parent. Each is read again every
            // frame, so changes made by the running game show up at once.
            Vec3 position = t.local_position();
            if (ImGui::DragFloat3("position", &position.x, 0.05f)) t.set_local_position(position);
            Vec3 angles = t.local_euler_angles();
            if (ImGui::DragFloat3("rotation", &angles.x, 0.5f)) t.set_local_euler_angles(angles);
            Vec3 scale = t.local_scale();
            if (ImGui::DragFloat3("scale", &scale.x, 0.02f)) t.set_local_scale(scale);
            for (const auto& component : object->components()) {
                Component& c = *component;
                const ClassInfo& info = c.class_info();
                // Two components of the same class have the same header text; the address keeps
                // their widgets apart.
                ImGui::PushID(&c);
                if (ImGui::CollapsingHeader(info.name.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
                    bool enabled = c.enabled();
                    if (ImGui::Checkbox("enabled", &enabled)) world.set_enabled(c, enabled);
                    // `self` is the base pointer that `address` expects, and the same one serves
                    // the fields of the class and of its bases.
                    void* self = info.self(&c);
                    for (const ClassInfo* k = &info; k != nullptr; k = k->base)
                        for (const FieldInfo& f : k->fields)
                            edit_value(f.name.c_str(), *f.type, f.address(self));
                }
                ImGui::PopID();
            }
        }
    }
    ImGui::End();
}

}  // namespace rw::window
