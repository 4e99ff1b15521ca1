/*
 * Reads the ads configuration from ads.json and offers a game component that shows banners and
 * opens store links from it. register_service_types ties the "ads" kind to load_ads, so it has to
 * run before ads_config asks for the file. One ZarvelAds is kept across scene loads through the
 * shared s_instance, and its SceneIndex selects the banner placement. The public calls run inside
 * guarded, so a missing banner or a link that will not open ends as a logged error and not as an
 * exception in the caller.
 */
#include "runtime/services/advertising.h"

#include <algorithm>
#include <exception>

#include <nlohmann/json.hpp>

#include "platform/ads.h"
#include "platform/system.h"
#include "runtime/content/content.h"
#include "runtime/core/world.h"
#include "runtime/services/link_opener.h"
#include "runtime/services/zarvel_consent.h"

namespace rw::runtime {

using json = nlohmann::json;

namespace {

constexpr const char* k_config_path = "ads.json";

// Checks the file strictly while filling the config, so code that uses it can rely on both links
// being present and placements being unique. The code goes on after reader.fail as if it does not
// return. The banners key may be absent; banner_unit then throws for any placement.
std::unique_ptr<Asset> load_ads(const json& file, FileReader& reader) {
    auto config = std::make_unique<AdsConfig>();
    auto read_link = [&](const json& value, const std::string& pointer, std::string& out) {
        reader.read(&out, type_of<std::string>(), value, pointer);
        if (!is_web_link(out))
            reader.fail(pointer, "expected an http:// or https:// link, got \"" + out + "\"");
    };
    for (const auto& [key, value] : file.items()) {
        const std::string p = FileReader::child_pointer("", key);
        // Accepted without being read, since it is the key that names the asset kind and not a
        // setting.
        if (key == "kind") continue;
        if (key == "rating_link") {
            read_link(value, p, config->rating_link);
        } else if (key == "more_apps_link") {
            read_link(value, p, config->more_apps_link);
        } else if (key == "banners") {
            if (!value.is_array())
                reader.fail(p, "expected an array of banners {\"placement\": N, \"unit\": \"name\"}");
            for (std::size_t i = 0; i < value.size(); ++i) {
                const json& item = value[i];
                // Pointers name the exact spot for messages: the first banner is /banners/0 and
                // its unit is /banners/0/unit.
                const std::string ip = FileReader::child_pointer(p, i);
                if (!item.is_object())
                    reader.fail(ip, "expected a banner {\"placement\": N, \"unit\": \"name\"}");
                AdsConfig::Banner banner;
                // Separate flags are needed because a number alone cannot tell a missing placement
                // from one written with the same value as the default.
                bool has_placement = false, has_unit = false;
                for (const auto& [k, v] : item.items()) {
                    if (k == "placement") {
                        reader.read(&banner.placement, type_of<std::int32_t>(), v,
                                    FileReader::child_pointer(ip, k));
                        has_placement = true;
                    } else if (k == "unit") {
                        reader.read(&banner.unit, type_of<std::string>(), v,
                                    FileReader::child_pointer(ip, k));
                        if (banner.unit.empty())
                            reader.fail(FileReader::child_pointer(ip, k), "expected an ad unit name");
                        has_unit = true;
                    } else {
                        reader.fail(FileReader::child_pointer(ip, k),
                                    "unknown key (a banner has placement and unit)");
                    }
                }
                if (!has_placement) reader.fail(ip, "missing \"placement\"");
                if (!has_unit) reader.fail(ip, "missing \"unit\"");
                // banner_unit returns the first match, so a second banner with the same placement
                // could never be chosen. It is refused here instead.
                const bool taken =
                    std::any_of(config->banners.begin(), config->banners.end(),
                                [&](const AdsConfig::Banner& b) { return b.placement == banner.placement; });
                if (taken)
                    reader.fail(ip + "/placement",
                                "placement " + std::to_string(banner.placement) + " is listed twice");
                config->banners.push_back(std::move(banner));
            }
        } else {
            reader.fail(p, "unknown key (an ads config has banners, rating_link, more_apps_link)");
        }
    }
    // Tested after the loop because the keys can come in any order. The empty pointer refers to
    // the document as a whole.
    if (config->rating_link.empty()) reader.fail("", "missing \"rating_link\"");
    if (config->more_apps_link.empty()) reader.fail("", "missing \"more_apps_link\"");
    return config;
}

}  // namespace

// Returns a reference into the config's own list, so it is valid only while the config lives and
// its banners are unchanged. A placement without a banner throws, naming the full path of the file
// to edit.
const std::string& AdsConfig::banner_unit(std::int32_t placement) const {
    for (const Banner& b : banners)
        if (b.placement == placement) return b.unit;
    throw AdvertisingError("ZarvelAds: no banner for placement " + std::to_string(placement) + " in " +
                           (World::get().content().root() / k_config_path).string());
}

const AdsConfig& ads_config() {
    Asset& asset = World::get().content().load_asset(k_config_path);
    // The file's kind decides which asset class is created, so a file of another kind loads but
    // fails this cast. The error then points at /kind.
    auto* config = dynamic_cast<AdsConfig*>(&asset);
    if (config == nullptr) {
        ContentError error(k_config_path, "/kind", "expected \"kind\": \"ads\"");
        error.name_folder(World::get().content().root());
        throw error;
    }
    return *config;
}

void open_store_link(const std::string& url) {
    if (!application::open_link(url))
        throw AdvertisingError("ZarvelAds: the link " + url + " could not be opened");
}

void register_service_types() {
    Content::register_asset_kind("ads", load_ads);
    TypeRegistry& registry = TypeRegistry::instance();
    registry.component<ZarvelAds>("ZarvelAds");
    registry.component<ZarvelConsent>("ZarvelConsent");
}

}  // namespace rw::runtime

namespace rw {

using runtime::ads_config;
using runtime::open_store_link;

namespace {
// Runs one facade call: whatever the service throws is logged as an error and goes no further.
template <class Body>
void guarded(Body&& body) {
    // Work done before the throw is not undone, so the order of statements inside a body matters.
    // Exceptions not derived from std::exception still pass through.
    try {
        body();
    } catch (const std::exception& error) {
        log_error(error.what());
    }
}

}  // namespace

ZarvelAds* ZarvelAds::Instance() {
    // Searches only while no instance is stored, and remembers the result. The return is null when
    // the search finds none, so callers must test it.
    if (!s_instance) s_instance = find_first<ZarvelAds>();
    return s_instance.get();
}

void ZarvelAds::on_create() {
    ZarvelAds* kept = s_instance.get();
    // Only a persistent instance displaces this one. If Instance() stored another object before
    // its on_create ran, that one is not persistent yet, so this one takes over and the other
    // removes itself when its own on_create runs.
    if (kept != nullptr && kept != this && kept->object().is_persistent()) {
        // Set before asking for destruction so that on_start, should it still run, leaves this
        // copy alone.
        m_duplicate = true;
        destroy(object());
        return;
    }
    s_instance = this;
    keep_across_loads(object());
}

void ZarvelAds::on_start() {
    // ShowSmartBanner uses this index as the placement. A call made before on_start works with
    // whatever the field held until then.
    if (!m_duplicate) SceneIndex = scenes::active_build_index();
}

void ZarvelAds::ShowSmartBanner() {
    guarded([&] {
        // Cleared before the lookup, so a scene without a banner leaves the name empty instead of
        // keeping the previous one.
        m_banner.clear();
        log("ShowSmartBanner");
        m_banner = ads_config().banner_unit(SceneIndex);
    });
}

void ZarvelAds::RateUs() {
    guarded([&] {
        // The log line follows the opening, so it appears only when the link opened. MoreApps logs
        // first, and its line appears even if opening fails.
        open_store_link(ads_config().rating_link);
        log("RateUs");
    });
}

void ZarvelAds::MoreApps() {
    guarded([&] {
        log("MoreApps");
        open_store_link(ads_config().more_apps_link);
    });
}

void ZarvelAds::reflect(Reflect<ZarvelAds>& r) {
    r.field("SceneIndex", &ZarvelAds::SceneIndex);
    // The two names differ in more than case: instance is the stored reference as it stands, while
    // Instance searches for a component when none is stored.
    r.static_field("instance", &ZarvelAds::s_instance);
    r.static_property("Instance", &ZarvelAds::Instance);
    r.op("ShowSmartBanner", &ZarvelAds::ShowSmartBanner)
        .op("RateUs", &ZarvelAds::RateUs)
        .op("MoreApps", &ZarvelAds::MoreApps);
    r.property("banner", &ZarvelAds::banner);
}

}  // namespace rw
