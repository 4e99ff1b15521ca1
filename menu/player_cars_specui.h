#pragma once
// The garage's specification panels, one per car, browsed in step with the display copies.

#include <cstdint>
#include <vector>

#include "platform/engine.h"

class PlayerCarsSpecUI : public rw::Component {
public:
    /// One specification panel per catalog car; index = car index.
    std::vector<rw::Ref<rw::SceneObject>> List;
    std::int32_t carIndex = 0;

    void PositiveCarIndex();
    void NegativeCarIndex();

    void on_start() override;
    static void reflect(rw::Reflect<PlayerCarsSpecUI>& r);

private:
    void show(bool visible);
};
