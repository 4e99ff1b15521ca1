// Generated clips and the engine voice. Noise comes from a fixed integer generator (not <random>,
// whose distributions differ between standard libraries), so samples match on every machine.

#include "runtime/audio/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace rw::runtime {

namespace {

constexpr float k_two_pi = 2.0f * std::numbers::pi_v<float>;

/// splitmix64: a small, fast generator with a fixed sequence for each seed.
struct Noise {
    std::uint64_t state;

    explicit Noise(std::uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    /// Uniform in [-1, 1).
    float bipolar() { return static_cast<float>(next() >> 40) * (2.0f / 16777216.0f) - 1.0f; }
    /// Uniform in [0, 1).
    float unit() { return static_cast<float>(next() >> 40) * (1.0f / 16777216.0f); }
};

/// Attack ramp, exponential decay and the fade at the end.
float envelope(const AudioClip& clip, float t) {
    float level = clip.attack > 0.0f ? std::min(1.0f, t / clip.attack) : 1.0f;
    if (clip.decay > 0.0f) level *= std::exp(-t / clip.decay);
    if (clip.release > 0.0f) level *= std::clamp((clip.length - t) / clip.release, 0.0f, 1.0f);
    return level;
}

/// A state-variable filter (topology-preserving form): stable for any cutoff below half the rate.
class Filter {
public:
    enum class Mode { Lowpass, Bandpass, Highpass };
    Filter(Mode mode, float resonance) : m_mode(mode), m_k(1.0f / resonance) {}

    void set_cutoff(float cutoff, float rate) {
        const float g = std::tan(std::numbers::pi_v<float> * std::min(cutoff, 0.45f * rate) / rate);
        m_a1 = 1.0f / (1.0f + g * (g + m_k));
        m_a2 = g * m_a1;
        m_a3 = g * m_a2;
    }
    float process(float in) {
        const float v3 = in - m_ic2;
        const float v1 = m_a1 * m_ic1 + m_a2 * v3;
        const float v2 = m_ic2 + m_a2 * m_ic1 + m_a3 * v3;
        m_ic1 = 2.0f * v1 - m_ic1;
        m_ic2 = 2.0f * v2 - m_ic2;
        switch (m_mode) {
            case Mode::Lowpass:
                return v2;
            case Mode::Bandpass:
                return v1;
            case Mode::Highpass:
                return in - m_k * v1 - v2;
        }
        return v2;
    }

private:
    Mode m_mode;
    float m_k;
    float m_a1 = 0.0f, m_a2 = 0.0f, m_a3 = 0.0f;
    float m_ic1 = 0.0f, m_ic2 = 0.0f;
};

Filter::Mode filter_mode(const std::string& name) {
    if (name == "bandpass") return Filter::Mode::Bandpass;
    if (name == "highpass") return Filter::Mode::Highpass;
    return Filter::Mode::Lowpass;
}

/// Sum of the first `harmonics` partials at `phase` (cycles), each 1/k as loud as the fundamental,
/// leaving out those at or above `limit` Hz; scaled so the full series peaks near 1.
float partials(float phase, float frequency, int harmonics, float limit) {
    float sum = 0.0f, norm = 0.0f;
    for (int k = 1; k <= harmonics; ++k) {
        const auto kf = static_cast<float>(k);
        norm += 1.0f / kf;
        if (kf * frequency < limit) sum += std::sin(k_two_pi * kf * phase) / kf;
    }
    return sum / norm;
}

/// Scales `samples` so that their root mean square is `target` (silence stays silence).
void normalise_rms(std::vector<float>& samples, float target) {
    double sum = 0.0;
    for (float s : samples) sum += static_cast<double>(s) * s;
    if (samples.empty() || sum <= 0.0) return;
    const auto scale = static_cast<float>(target / std::sqrt(sum / static_cast<double>(samples.size())));
    for (float& s : samples) s *= scale;
}

/// The rational soft clip x(27 + x²) / (27 + 9x²): close to tanh, cheap, and exactly ±1 at ±3.
float soft_clip(float x) {
    x = std::clamp(x, -3.0f, 3.0f);
    return x * (27.0f + x * x) / (27.0f + 9.0f * x * x);
}

/// Flutter (a slow random tremolo) and crackle (sparse short bursts) of a clip's `roughness`.
class Roughness {
public:
    Roughness(float amount, float rate, std::uint64_t seed)
        : m_amount(amount),
          m_step(25.0f / rate),
          m_crackle_chance(amount * 40.0f / rate),
          m_crackle_fall(std::exp(-1.0f / (0.003f * rate))),
          m_noise(seed ^ 0x5EEDull) {
        m_from = m_noise.bipolar();
        m_to = m_noise.bipolar();
    }
    /// The next sample with flutter applied and crackle added.
    float apply(float in) {
        if (m_amount <= 0.0f) return in;
        m_t += m_step;
        if (m_t >= 1.0f) {
            m_t -= 1.0f;
            m_from = m_to;
            m_to = m_noise.bipolar();
        }
        const float flutter = std::max(0.0f, 1.0f + 0.8f * m_amount * (m_from + (m_to - m_from) * m_t));
        if (m_noise.unit() < m_crackle_chance) m_crackle = 0.5f + 0.5f * m_noise.unit();
        m_crackle *= m_crackle_fall;
        return in * flutter + 0.4f * m_amount * m_crackle * m_noise.bipolar();
    }

private:
    float m_amount;
    float m_step;
    float m_crackle_chance;
    float m_crackle_fall;
    Noise m_noise;
    float m_from = 0.0f, m_to = 0.0f, m_t = 0.0f;
    float m_crackle = 0.0f;
};

/// "effect": a tonal part (partials of a sweeping pitch) and a filtered-noise part (a sweeping filter),
/// mixed, roughened and shaped by the envelope.
void effect(const AudioClip& clip, std::vector<float>& out) {
    const auto rate = static_cast<float>(clip.frequency);
    const std::size_t n = out.size();
    const float limit = 0.45f * rate;

    std::vector<float> noise(n, 0.0f);
    if (clip.noise > 0.0f) {
        Noise white(static_cast<std::uint64_t>(clip.seed));
        Filter filter(filter_mode(clip.filter), clip.resonance);
        for (std::size_t i = 0; i < n; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(n);
            filter.set_cutoff(clip.cutoff * std::exp2(clip.cutoff_sweep * u), rate);
            noise[i] = filter.process(white.bipolar());
        }
        normalise_rms(noise, 0.35f);
    }
    Roughness rough(clip.roughness, rate, static_cast<std::uint64_t>(clip.seed));
    float phase = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / rate;
        const float u = static_cast<float>(i) / static_cast<float>(n);
        const float pitch = clip.pitch * std::exp2(clip.sweep * u);
        phase += pitch / rate;
        phase -= std::floor(phase);
        const float tone = clip.noise < 1.0f ? partials(phase, pitch, clip.harmonics, limit) : 0.0f;
        const float mixed = (1.0f - clip.noise) * tone + clip.noise * noise[i];
        // The soft clip rounds off the loudest peaks (a little grit) instead of scaling the clip down.
        out[i] = soft_clip(clip.gain * envelope(clip, t) * rough.apply(mixed));
    }
}

/// The engine at idle, for a source that plays an "engine" clip like any other.
void engine_idle(const AudioClip& clip, std::vector<float>& out) {
    EngineSynth synth(clip, clip.frequency);
    synth.render(out.data(), out.size(), clip.pitch, 0.0f);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] *= envelope(clip, static_cast<float>(i) / static_cast<float>(clip.frequency));
}

/// Keeps every sample within -1..1 by scaling the whole clip down when it peaks above.
void limit_peak(std::vector<float>& samples) {
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::abs(s));
    if (peak > 1.0f)
        for (float& s : samples) s /= peak;
}

}  // namespace

bool is_known_waveform(const std::string& waveform) {
    return waveform == "tone" || waveform == "noise" || waveform == "chord" || waveform == "silence" ||
           waveform == "effect" || waveform == "engine";
}

std::vector<float> generate_samples(const AudioClip& clip) {
    const auto rate = static_cast<float>(clip.frequency);
    const auto n = static_cast<std::size_t>(std::max(0.0f, std::round(clip.length * rate)));
    std::vector<float> out(n, 0.0f);
    const float limit = 0.45f * rate;
    if (clip.waveform == "effect") {
        effect(clip, out);
    } else if (clip.waveform == "engine") {
        engine_idle(clip, out);
    } else if (clip.waveform == "tone" || clip.waveform == "chord") {
        // A steady tone (its partials), or a major triad on the pitch.
        const bool chord = clip.waveform == "chord";
        const std::array<float, 3> ratios{1.0f, 1.25f, 1.5f};
        const std::size_t voices = chord ? ratios.size() : 1;
        for (std::size_t i = 0; i < n; ++i) {
            const float t = static_cast<float>(i) / rate;
            float sum = 0.0f;
            for (std::size_t v = 0; v < voices; ++v) {
                const float f = clip.pitch * ratios[v];
                const float phase = f * t - std::floor(f * t);
                sum += partials(phase, f, clip.harmonics, limit);
            }
            out[i] = clip.gain * envelope(clip, t) * sum / static_cast<float>(voices);
        }
    } else if (clip.waveform == "noise") {
        Noise white(static_cast<std::uint64_t>(clip.seed));
        for (std::size_t i = 0; i < n; ++i)
            out[i] = clip.gain * envelope(clip, static_cast<float>(i) / rate) * white.bipolar();
    }
    limit_peak(out);
    return out;
}

float engine_frequency(const AudioClip& engine, float speed_ratio) {
    constexpr int k_gears = 4;
    const float shift = std::clamp(speed_ratio, 0.0f, 1.0f) * static_cast<float>(k_gears);
    const int gear = std::min(static_cast<int>(shift), k_gears - 1);
    const float within = shift - static_cast<float>(gear);
    // First gear climbs from idle; each higher gear starts a little higher than the one before.
    const float low = gear == 0 ? 0.0f : 0.45f + 0.1f * static_cast<float>(gear);
    return engine.pitch * std::exp2(engine.sweep * (low + (1.0f - low) * within));
}

EngineSynth::EngineSynth(const AudioClip& engine, int sample_rate)
    : m_rate(static_cast<float>(sample_rate)),
      m_gain(engine.gain),
      m_noise(engine.noise),
      m_roughness(engine.roughness),
      m_cutoff(engine.cutoff),
      m_glide(1.0f - std::exp(-1.0f / (0.06f * m_rate))),  // about 60 ms to follow a change
      m_frequency(engine.pitch),
      m_random(static_cast<std::uint64_t>(engine.seed)) {
    // One firing cycle: partials falling off gently, each at a phase fixed by the seed, so the wave is
    // a buzzy pulse rather than a sine; scaled to peak 1.
    Noise phases(static_cast<std::uint64_t>(engine.seed) + 7);
    std::vector<float> offsets(static_cast<std::size_t>(std::max(1, engine.harmonics)));
    for (float& o : offsets) o = phases.unit();
    float peak = 0.0f;
    for (std::size_t i = 0; i < k_table; ++i) {
        const float phase = static_cast<float>(i) / static_cast<float>(k_table);
        float sum = 0.0f;
        for (std::size_t k = 1; k <= offsets.size(); ++k) {
            const auto kf = static_cast<float>(k);
            sum += std::sin(k_two_pi * (kf * phase + offsets[k - 1])) / std::pow(kf, 0.8f);
        }
        m_table[i] = sum;
        peak = std::max(peak, std::abs(sum));
    }
    for (std::size_t i = 0; i < k_table; ++i) {
        m_table[i] /= peak;
        m_puff[i] = 3.0f * std::exp(-6.0f * static_cast<float>(i) / static_cast<float>(k_table));
    }
    m_table[k_table] = m_table[0];
}

void EngineSynth::render(float* out, std::size_t count, float frequency, float load) {
    Noise random(m_random);
    // The exhaust noise is low-passed at the engine's cutoff; the whole voice brightens with load.
    const float noise_coef = 1.0f - std::exp(-k_two_pi * m_cutoff / m_rate);
    const float bright = std::min(0.45f * m_rate, m_cutoff * (1.0f + 2.0f * m_load));
    const float output_coef = 1.0f - std::exp(-k_two_pi * bright / m_rate);
    for (std::size_t i = 0; i < count; ++i) {
        m_frequency += (frequency - m_frequency) * m_glide;
        m_load += (load - m_load) * m_glide;
        m_phase += m_frequency / m_rate;
        if (m_phase >= 1.0f) {
            m_phase -= std::floor(m_phase);
            // Each firing a little different; every other one weaker (uneven cylinders).
            ++m_cycle;
            m_cycle_level = 1.0f + 0.35f * m_roughness * random.bipolar();
            if ((m_cycle & 1u) != 0) m_cycle_level *= 1.0f - 0.3f * m_roughness;
        }
        const float at = m_phase * static_cast<float>(k_table);
        const auto index = std::min(static_cast<std::size_t>(at), k_table - 1);
        const float frac = at - static_cast<float>(index);
        const float pulse = m_table[index] + (m_table[index + 1] - m_table[index]) * frac;
        m_noise_state += (random.bipolar() - m_noise_state) * noise_coef;
        const float puff = m_noise_state * m_puff[index];
        const float mixed = m_cycle_level * ((1.0f - m_noise) * pulse + m_noise * puff);
        m_output_state += (mixed - m_output_state) * output_coef;
        out[i] = m_gain * (0.6f + 0.4f * m_load) * soft_clip(1.5f * m_output_state);
    }
    m_random = random.state;
}

}  // namespace rw::runtime
