#pragma once
// The advertising kit's start-up consent step. On the first run it shows its panel and waits for the
// player's answer; the answer is stored under "ConsentValue" (2 accepted, 1 declined, 0 or absent: not
// asked yet), which the analytics front-end reads. Once answered, later runs go straight on to the main
// menu (build index 2).

#include "platform/engine.h"

namespace rw {

class ZarvelConsent final : public Component {
public:
    /// The consent panel, shown while the answer is missing.
    Ref<SceneObject> Panel;

    static constexpr int k_main_menu_build_index = 2;
    static constexpr std::int32_t k_declined = 1;
    static constexpr std::int32_t k_accepted = 2;

    /// The player's answers (button handlers): store it, then open the main menu.
    void Accept();
    void Decline();

    void on_start() override;
    static void reflect(Reflect<ZarvelConsent>& r);

private:
    void answer(std::int32_t value);
};

}  // namespace rw
