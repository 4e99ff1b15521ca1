#pragma once
// Sound made from numbers: the samples of generated clips and the engine voice of a car. Everything
// here is deterministic: the same parameters give the same samples on every machine.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace rw::runtime {

/// The generator names a clip's `waveform` may hold.
bool is_known_waveform(const std::string& waveform);

/// The samples of a generated clip: mono, `clip.frequency` per second, `clip.length` long, in -1..1.
std::vector<float> generate_samples(const AudioClip& clip);

/// A car's engine firing rate in Hz at `speed_ratio` (speed over top speed, 0..1) for an "engine"
/// clip: from `pitch` at rest up `sweep` octaves at top speed, through four gears (the rate climbs
/// within a gear and drops at each change).
float engine_frequency(const AudioClip& engine, float speed_ratio);

/// One running engine voice, shaped by an "engine" clip: a firing-rate pulse rich in harmonics, with
/// exhaust noise in each pulse, uneven cylinders and a soft overdrive. Its rate and throttle load glide
/// towards the values given to each render call.
class EngineSynth {
public:
    EngineSynth() = default;
    EngineSynth(const AudioClip& engine, int sample_rate);

    /// Renders `count` mono samples in -1..1.
    void render(float* out, std::size_t count, float frequency, float load);
    /// The firing rate the voice has reached, Hz.
    float frequency() const { return m_frequency; }

private:
    static constexpr std::size_t k_table = 1024;

    std::array<float, k_table + 1> m_table{};  // one firing cycle; the last entry repeats the first
    std::array<float, k_table> m_puff{};       // how strongly the exhaust noise sounds through the cycle
    float m_rate = 44100.0f;
    float m_gain = 0.0f;
    float m_noise = 0.0f;
    float m_roughness = 0.0f;
    float m_cutoff = 2000.0f;
    float m_glide = 0.0f;
    float m_frequency = 0.0f;
    float m_load = 0.0f;
    float m_phase = 0.0f;
    float m_cycle_level = 1.0f;
    std::uint32_t m_cycle = 0;
    std::uint64_t m_random = 0;
    float m_noise_state = 0.0f;
    float m_output_state = 0.0f;
};

}  // namespace rw::runtime
