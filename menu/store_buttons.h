#pragma once
// Small menu buttons: the two store links, the mini-game button, and the empty controls component.

#include "platform/engine.h"
#include "platform/ui.h"

/// Wires the button on its own object to the ads facade's RateUs.
class RateUS : public rw::Component {
public:
    rw::Ref<rw::Button> RateUSButton;

    void on_start() override;
    static void reflect(rw::Reflect<RateUS>& r);
};

/// Wires the button on its own object to the ads facade's MoreApps.
class MoreGames : public rw::Component {
public:
    rw::Ref<rw::Button> MoreAppsButton;

    void on_start() override;
    static void reflect(rw::Reflect<MoreGames>& r);
};

/// The mini-game button: loads the start-up scene (build index 0).
class MiniGameIndex : public rw::Component {
public:
    void LoadScene();
    static void reflect(rw::Reflect<MiniGameIndex>& r);
};

/// Marks the controls overlay; no fields and no behaviour.
class ControlsUIManager : public rw::Component {};
