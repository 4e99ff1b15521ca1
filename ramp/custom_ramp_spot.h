#pragma once
// The finished ramp in free drive: it stands at a fixed spot, its watchdog arms when the player's car
// comes near, a countdown shows the seconds left once the car has stayed away, and its end brings the
// car back to the ramp's start.

#include "platform/engine.h"
#include "platform/ui.h"
#include "ramp/first_track.h"

/// Placed in the free-drive scene at the spot the ramp stands on. It activates the holder's ramp there
/// (spawning `HolderPrefab` first when no holder is registered, so a ramp kept in the save shows up
/// without a visit to the editor), and puts it away again when its scene ends. The ramp's watchdog
/// watches the player's car: it is switched on when the car comes within reach of a piece and goes off
/// at the finish or at the countdown's end, which puts the car back at the ramp's start.
class CustomRampSpot : public rw::Component {
public:
    /// The holder (with its StoredRamp) to spawn when none is registered.
    rw::Ref<rw::Template> HolderPrefab;
    /// How high above the ramp's start socket the car is put back.
    float start_height = 0.5f;

    void on_create() override;
    void on_update() override;
    void on_disable() override;

    static void reflect(rw::Reflect<CustomRampSpot>& r) {
        r.field("HolderPrefab", &CustomRampSpot::HolderPrefab)
            .field("start_height", &CustomRampSpot::start_height);
    }

private:
    /// Takes the holder's ramp to this spot and activates it; false while there is none.
    bool place_ramp();
    void put_car_back(FirstTrack& watchdog) const;

    rw::Ref<FirstTrack> m_watchdog;
    bool m_car_near = false;
    bool m_counting_down = false;
};

/// On the object of a piece's CheckPoint: the player's car entering it while it is the finish switches
/// the ramp's watchdog off.
class FinishLine : public rw::Component {
public:
    void on_trigger_enter(rw::Collider& other) override;
    static void reflect(rw::Reflect<FinishLine>&) {}
};

/// On the countdown template: shows the whole seconds left before the watchdog gives up on the car.
class RampCountDown : public rw::Component {
public:
    rw::Ref<rw::Text> SecondsText;

    void on_update() override;

    static void reflect(rw::Reflect<RampCountDown>& r) {
        r.field("SecondsText", &RampCountDown::SecondsText);
    }

private:
    rw::Ref<FirstTrack> m_watchdog;
};
