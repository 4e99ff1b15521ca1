#pragma once
// The advertising service behind the ZarvelAds facade: banner placements by index and the two store
// links, configured in content/ads.json (format in docs/content.md, "ads"). Headless, a banner is only
// recorded on the facade; the window build draws it.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace rw::runtime {

/// A request the advertising service cannot serve (no banner for a placement, a link that cannot be
/// opened). The facade catches it and logs its message.
class AdvertisingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The contents of content/ads.json.
class AdsConfig final : public Asset {
public:
    struct Banner {
        std::int32_t placement = 0;
        std::string unit;  ///< the ad unit shown for that placement
    };
    std::vector<Banner> banners;
    std::string rating_link;     ///< the game's store page
    std::string more_apps_link;  ///< the store page of further games

    /// The ad unit of a placement; throws AdvertisingError when none is configured.
    const std::string& banner_unit(std::int32_t placement) const;
};

/// The config of the running world, loaded on first use; throws ContentError when content/ads.json is
/// missing or wrong.
const AdsConfig& ads_config();

/// Hands a link to the system's link opener; throws AdvertisingError when it is not taken.
void open_store_link(const std::string& url);

/// Registers the "ads" content kind and the advertising and consent components.
void register_service_types();

}  // namespace rw::runtime
