#pragma once
// The advertising kit's facade: banners by placement index and the store links (rate the game, more
// games). A failure inside the advertising service is caught and logged here; it never reaches the game.

#include <cstdint>
#include <string>

#include "platform/engine.h"

namespace rw {

/// One facade lives in the start-up scene and is kept across scene loads, so every later scene has it.
/// A facade that finds another one already kept removes its own object (a second visit of the start-up
/// scene). Placements and links come from the advertising service's config, content/ads.json.
class ZarvelAds final : public Component {
public:
    /// The placement whose banner ShowSmartBanner shows; set to the active scene's build index at start.
    std::int32_t SceneIndex = 0;

    /// The facade in the loaded scenes (found on first use, cached while it lives), or null.
    static ZarvelAds* Instance();

    /// Hides the banner, logs "ShowSmartBanner", then asks the service for placement SceneIndex's banner.
    void ShowSmartBanner();
    /// Opens the configured rating link, then logs "RateUs".
    void RateUs();
    /// Logs "MoreApps", then opens the configured more-games link.
    void MoreApps();

    /// The ad unit of the banner on screen; empty when none is shown.
    const std::string& banner() const { return m_banner; }

    void on_create() override;
    void on_start() override;
    static void reflect(Reflect<ZarvelAds>& r);

    static inline Ref<ZarvelAds> s_instance;

private:
    std::string m_banner;
    bool m_duplicate = false;
};

}  // namespace rw
