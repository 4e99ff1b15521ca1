// The engine's reflected classes and content kinds, registered from one place that knows every runtime
// folder.

#include "runtime/register_engine_types.h"

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/health_bar.h"
#include "platform/particles.h"
#include "platform/render.h"
#include "platform/ui.h"
#include "runtime/render/ground_scatter.h"

namespace rw::runtime {

// Fills the shared TypeRegistry with the engine's scene, asset, widget, audio and rendering
// classes, then hands over to the four registration functions declared here. Scene and asset
// classes go in first, then components with enumerations among them, and the four functions run at
// the end. A run-once flag guards the whole pass, so repeated calls add nothing.
void register_audio_content();
void register_render_content();
void register_physics_types();
void register_service_types();

void register_engine_types() {
    // The flag is raised before the work starts, so a call that arrives while registration is
    // still running returns at once instead of registering the same names again. Nothing here
    // resets it.
    static bool done = false;
    if (done) return;
    done = true;
    TypeRegistry& reg = TypeRegistry::instance();

    reg.object_class<Component>("Component", ClassKind::Component);
    reg.object_class<SceneObject>("SceneObject", ClassKind::SceneObject);
    {
        // Adds an operation to the entry made just above: class_info_of is asked for SceneObject
        // after object_class has registered it.
        Reflect<SceneObject> r(class_info_of<SceneObject>());
        r.op("SetActive", &SceneObject::set_active);
    }
    reg.object_class<Transform>("Transform", ClassKind::Transform);
    reg.object_class<Asset>("Asset", ClassKind::Asset);
    reg.object_class<Template>("Template", ClassKind::Asset);
    reg.object_class<DataAsset>("DataAsset", ClassKind::Asset);
    reg.object_class<Material>("Material", ClassKind::Asset);
    reg.object_class<Mesh>("Mesh", ClassKind::Asset);
    reg.data_asset<Texture>("Texture");
    // Not a data asset: clips load only through their own kind, which checks them.
    reg.object_class<AudioClip>("AudioClip", ClassKind::Asset);

    reg.component<Text>("Text");
    // Each pair ties a name to an enumerator, so a new UiIcon value needs a pair here too before
    // the registry knows its name.
    reg.enumeration<UiIcon>("UiIcon", {{"none", UiIcon::None},
                                       {"coin", UiIcon::Coin},
                                       {"health", UiIcon::Health},
                                       {"rocket", UiIcon::Rocket},
                                       {"bomb", UiIcon::Bomb},
                                       {"shield", UiIcon::Shield},
                                       {"lock", UiIcon::Lock}});
    reg.component<Image>("Image");
    reg.component<Button>("Button");
    reg.component<Slider>("Slider");
    reg.component<Toggle>("Toggle");
    reg.component<HealthBar>("HealthBar");
    reg.component<AudioSource>("AudioSource");
    reg.component<MeshFilter>("MeshFilter");
    reg.component<MeshRenderer>("MeshRenderer");
    reg.component<GroundScatter>("GroundScatter");
    reg.component<SpriteRenderer>("SpriteRenderer");
    // The registered name is "LightType", not the nested C++ name Light::Type.
    reg.enumeration<Light::Type>("LightType", {{"Directional", Light::Type::Directional},
                                               {"Point", Light::Type::Point},
                                               {"Spot", Light::Type::Spot}});
    reg.component<Light>("Light");
    reg.enumeration<ParticleSprite>("ParticleSprite", {{"soft", ParticleSprite::Soft},
                                                       {"smoke", ParticleSprite::Smoke},
                                                       {"spark", ParticleSprite::Spark},
                                                       {"flame", ParticleSprite::Flame},
                                                       {"ring", ParticleSprite::Ring},
                                                       {"scorch", ParticleSprite::Scorch},
                                                       {"chunk", ParticleSprite::Chunk},
                                                       {"streak", ParticleSprite::Streak}});
    reg.enumeration<ParticleBlend>("ParticleBlend",
                                   {{"alpha", ParticleBlend::Alpha}, {"additive", ParticleBlend::Additive}});
    reg.enumeration<ParticleShape>("ParticleShape", {{"billboard", ParticleShape::Billboard},
                                                     {"stretched", ParticleShape::Stretched},
                                                     {"ground", ParticleShape::Ground}});
    reg.component<ParticleEmitter>("ParticleEmitter");

    // These run last, so the classes and enumerations above are already in the registry when they
    // start.
    register_physics_types();
    register_render_content();
    register_service_types();
    register_audio_content();
}

}  // namespace rw::runtime
