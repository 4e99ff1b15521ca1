// The ZarvelAds facade over the advertising service: banners by placement, the two store links, errors
// caught and logged, one facade kept across scene loads.

#include <gtest/gtest.h>

#include "platform/ads.h"
#include "runtime/core/fixture.h"
#include "tests/support/content_path.h"

namespace rw::test {
namespace {

// A two-scene world is built around one facade component, and the tests call its methods directly.
// start_ads writes the content, installs a link opener that records and opens nothing, and loads
// the scene holding the component. It has to run before ads(), lines() or any check, since those
// read the world and log capture it sets up. The outcome is then judged by the current banner, the
// captured log lines and the recorded links. This default config leaves gaps between its
// placements, so a number without a banner is easy to pick.
constexpr const char* k_ads = R"({"kind": "ads",
    "banners": [{"placement": 0, "unit": "start_banner"}, {"placement": 2, "unit": "menu_banner"}],
    "rating_link": "https://store.example.com/rate", "more_apps_link": "https://store.example.com/more"})";

class AdsTest : public WorldTest {
protected:
    /// A world whose link opener records each link with the number of log lines written before it.
    void start_ads(const std::string& ads = k_ads) {
        // Start is listed first, which gives it build index 0, the SceneIndex the tests expect
        // after loading.
        content.build({"Start", "Other"});
        content.write(
            "scenes/Start.json",
            R"({"kind": "scene", "objects": [{"name": "Ads", "components": [{"$type": "ZarvelAds"}]}]})");
        content.write("scenes/Other.json", R"({"kind": "scene", "objects": [{"name": "Thing"}]})");
        // An empty string writes no ads.json, which is how a test asks for the missing-file case.
        // A file left by an earlier call stays in place.
        if (!ads.empty()) content.write("ads.json", ads);
        runtime::WorldOptions options;
        options.content_root = content.root();
        // The fixture is captured by pointer, so `opener_works` is read when a link is opened, and
        // the line count shows what had been logged by that moment.
        options.link_opener = [this](const std::string& url) {
            links.push_back({url, capture->lines().size()});
            return opener_works;
        };
        start(std::move(options));
        ASSERT_TRUE(world->load_scene_now("Start"));
        frames(1);
    }
    ZarvelAds& ads() const { return deref(ZarvelAds::Instance()); }
    std::vector<std::string> lines() const {
        std::vector<std::string> texts;
        for (const auto& line : capture->lines()) texts.push_back(line.text);
        return texts;
    }

    ContentDir content;
    struct Opened {
        std::string url;
        std::size_t log_lines_before;
    };
    std::vector<Opened> links;
    bool opener_works = true;
};

TEST_F(AdsTest, ShowSmartBannerHidesThenShowsThePlacementsBanner) {
    start_ads();
    EXPECT_EQ(ads().SceneIndex, 0) << "the start-up scene's build index";
    ads().ShowSmartBanner();
    EXPECT_EQ(ads().banner(), "start_banner");
    // SceneIndex is the placement that gets looked up, so 2 selects "menu_banner" from the config.
    ads().SceneIndex = 2;
    ads().ShowSmartBanner();
    EXPECT_EQ(ads().banner(), "menu_banner");
    // Comparing the full log also shows that neither call added an error.
    EXPECT_EQ(lines(), (std::vector<std::string>{"ShowSmartBanner", "ShowSmartBanner"}));

    ads().SceneIndex = 7;
    ads().ShowSmartBanner();
    EXPECT_EQ(ads().banner(), "") << "the old banner is hidden even when no new one comes";
    EXPECT_EQ(capture->lines().back().level, runtime::LogLevel::Error);
    EXPECT_EQ(capture->last(),
              in_folder(content.root(), "ZarvelAds: no banner for placement 7 in content/ads.json"));
}

TEST_F(AdsTest, TheStoreLinksOpenAndLogInTheirOrder) {
    start_ads();
    ads().RateUs();
    ads().MoreApps();
    EXPECT_EQ(lines(), (std::vector<std::string>{"RateUs", "MoreApps"}));
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(links[0].url, "https://store.example.com/rate");
    EXPECT_EQ(links[0].log_lines_before, 0u) << "RateUs opens the link, then logs";
    EXPECT_EQ(links[1].url, "https://store.example.com/more");
    // The two lines are "RateUs" from the call before and "MoreApps" itself; a count of 1 would
    // mean the link was opened first.
    EXPECT_EQ(links[1].log_lines_before, 2u) << "MoreApps logs, then opens the link";
}

TEST_F(AdsTest, ALinkTheSystemCannotOpenIsLoggedAsAnError) {
    opener_works = false;
    start_ads();
    ads().RateUs();
    // The error is the sole line: when opening fails, the usual "RateUs" line is not written.
    EXPECT_EQ(lines(), std::vector<std::string>{
                           "ZarvelAds: the link https://store.example.com/rate could not be opened"});
    EXPECT_EQ(capture->lines().back().level, runtime::LogLevel::Error);
}

TEST_F(AdsTest, ABrokenConfigIsLoggedWithTheFileAndThePlace) {
    struct Case {
        std::string ads;
        std::string error;
    };
    // The case without a file has to stay first, because start_ads does not remove the ads.json
    // that a previous case wrote.
    const std::vector<Case> cases = {
        {"", "content/ads.json: content file 'ads.json' does not exist"},
        {R"({"kind": "ads", "banners": [], "rating_link": "file:///etc/passwd", "more_apps_link": "https://x.example"})",
         "content/ads.json: /rating_link: expected an http:// or https:// link, got \"file:///etc/passwd\""},
        {R"({"kind": "ads", "banners": [{"placement": 1, "unit": "a"}, {"placement": 1, "unit": "b"}],
             "rating_link": "https://x.example", "more_apps_link": "https://x.example"})",
         "content/ads.json: /banners/1/placement: placement 1 is listed twice"},
        {R"({"kind": "ads", "banners": [{"placement": "top", "unit": "a"}], "rating_link": "https://x.example", "more_apps_link": "https://x.example"})",
         "content/ads.json: /banners/0/placement: expected"},
        {R"({"kind": "ads", "banners": [], "rating_link": "https://x.example"})",
         "content/ads.json: missing \"more_apps_link\""},
        {R"({"kind": "ads", "banner": [], "rating_link": "https://x.example", "more_apps_link": "https://x.example"})",
         "content/ads.json: /banner: unknown key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        start_ads(c.ads);
        ads().ShowSmartBanner();
        ads().MoreApps();
        // Two calls give four lines, and index 1 holds the error raised by the first call. The
        // count is the same for each case, so the capture must begin empty on every start.
        ASSERT_EQ(capture->lines().size(), 4u);
        EXPECT_EQ(capture->lines()[1].level, runtime::LogLevel::Error);
        // A prefix is enough, which lets the "top" case stop at "expected" and leave the rest of
        // the message open.
        EXPECT_TRUE(capture->lines()[1].text.starts_with(in_folder(content.root(), c.error)))
            << capture->lines()[1].text;
        // Most of these configs contain a usable more_apps_link, yet it is not opened: one bad
        // entry rejects the whole config.
        EXPECT_TRUE(links.empty());
    }
}

TEST_F(AdsTest, OneFacadeIsKeptAcrossLoadsAndAnotherVisitOfTheStartUpSceneAddsNone) {
    start_ads();
    ZarvelAds* first = &ads();
    ASSERT_TRUE(world->load_scene_now("Other"));
    frames(1);
    EXPECT_EQ(ZarvelAds::Instance(), first);
    EXPECT_EQ(first->SceneIndex, 0);
    ASSERT_TRUE(world->load_scene_now("Start"));
    // Loading Start again brings a second ZarvelAds from the scene file; after these frames the
    // first must be the one that remains.
    frames(2);
    EXPECT_EQ(ZarvelAds::Instance(), first);
    EXPECT_EQ(find_all<ZarvelAds>().size(), 1u);
}

}  // namespace
}  // namespace rw::test
