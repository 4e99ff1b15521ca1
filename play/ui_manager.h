#pragma once
// Light button handlers for a play scene's HUD: pause, resume, restart, next level, home, and the fail
// and time-up panels. No analytics, no level flags; the driving HUD is left alone.

#include <cstdint>

#include "platform/engine.h"

class UiManager : public rw::Component {
public:
    /// Set on creation.
    static inline rw::Ref<UiManager> instance;

    rw::Ref<rw::SceneObject> PausePannel;
    /// The fail panel, also shown at time-up.
    rw::Ref<rw::SceneObject> FailPannel;
    /// The stored level index, copied on creation; informational.
    std::int32_t LevelIndex = 0;

    void on_create() override;

    void PauseButton();
    void ResumeButton();
    void RestartButton();
    void NextLevelButton();
    void HomeButton();
    void OnFail();
    void OnTimesUp();

    static void reflect(rw::Reflect<UiManager>& r);
};
