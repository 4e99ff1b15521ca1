#pragma once
// The settings panel: effects and music volume sliders, the recommended-settings toggle and three
// graphics-quality buttons. Volumes are stored and applied to the sound manager at once.

#include "platform/engine.h"
#include "platform/ui.h"

class Settings : public rw::Component {
public:
    /// The panel lives in the main-menu scene and may use its panels.
    bool IsMainMenu = false;
    rw::Ref<rw::Slider> SoundsSlider;
    rw::Ref<rw::Slider> MusicSlider;
    /// The recommended-settings toggle.
    rw::Ref<rw::Toggle> SteerSenstivityToggle;
    /// Selection marks of the three quality buttons; exactly the chosen one is enabled.
    rw::Ref<rw::Image> low, medium, high;

    /// Quality table positions of the three buttons: "Very Low", "Medium" and "Ultra" by default.
    static constexpr int k_low_quality = 0;
    static constexpr int k_medium_quality = 2;
    static constexpr int k_high_quality = 5;

    void OnSoundValueChange(rw::Slider* slider);
    void OnMusicValueChange(rw::Slider* slider);
    void OnSteerSenstivtyValueChange(rw::Slider* slider);
    void RecomendedSenstivty(rw::Toggle* tgl);
    void GraphicsLow();
    void GraphicsMedium();
    void GraphicsHigh();
    void DisableLoading();

    void on_create() override;
    static void reflect(rw::Reflect<Settings>& r);

private:
    void recommended_off();
    void mark(rw::Image* chosen);
    void cover_quality_change();
};
