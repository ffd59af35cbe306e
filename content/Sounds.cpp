// SPDX-License-Identifier: MIT
#include "content/Sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace gorlanth {

namespace {

constexpr int kRate = 44100;
constexpr double kTau = 6.283185307179586;

/// Noise from a fixed sequence, -1 to 1.
struct Noise {
    std::uint32_t s = 0x2545F491u;
    float Next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return static_cast<float>(s) / 2147483648.f - 1.f;
    }
};

SampleBuffer ToBuffer(const std::vector<float>& v, float gain) {
    SampleBuffer b;
    b.rate = kRate;
    b.samples.resize(v.size());
    for (std::size_t i = 0; i < v.size(); ++i)
        b.samples[i] = static_cast<std::int16_t>(std::lround(std::clamp(v[i] * gain, -1.f, 1.f) * 32000.f));
    return b;
}

/// One of eight taps: each its own body (sine, square, noise, FM) and pitch.
SampleBuffer Click(int n) {
    const double seconds = 0.05 + 0.012 * (n % 4);
    std::vector<float> v(static_cast<std::size_t>(seconds * kRate));
    Noise noise;
    noise.s += static_cast<std::uint32_t>(n) * 7919u;
    const double base[] = {1800, 1200, 900, 2400, 700, 1500, 3000, 1000};
    const double f0 = base[n % 8];
    double phase = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double env = std::exp(-t * (60 + 10 * n)) * std::min(1.0, t * 4000);
        const double f = f0 * (1 + 0.8 * std::exp(-t * 120));  // a quick downward chirp
        phase += kTau * f / kRate;
        double s = 0;
        switch (n % 4) {
            case 0:
                s = std::sin(phase);
                break;
            case 1:
                s = std::sin(phase) > 0 ? 0.6 : -0.6;
                break;
            case 2:
                s = 0.6 * noise.Next() + 0.4 * std::sin(phase);
                break;
            default:
                s = std::sin(phase + 2.5 * std::sin(phase * 1.41));
                break;
        }
        if (n >= 4) s = 0.7 * s + 0.3 * std::sin(phase * 0.5);  // a woodier second four
        v[i] = static_cast<float>(s * env);
    }
    return ToBuffer(v, 0.8f);
}

SampleBuffer Kill() {
    std::vector<float> v(static_cast<std::size_t>(0.7 * kRate));
    Noise noise;
    double phase = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // A falling thump under a burst of noise, then a rising three-note flourish.
        const double thumpF = 160 * std::exp(-t * 6);
        phase += kTau * thumpF / kRate;
        double s = std::sin(phase) * std::exp(-t * 8) * 0.8 + noise.Next() * std::exp(-t * 18) * 0.35;
        const double notes[] = {523.25, 659.25, 783.99};
        for (int k = 0; k < 3; ++k) {
            const double start = 0.12 + 0.09 * k;
            if (t < start) continue;
            const double u = t - start;
            s += 0.3 * std::sin(kTau * notes[k] * u) * std::exp(-u * 7);
        }
        v[i] = static_cast<float>(s);
    }
    return ToBuffer(v, 0.7f);
}

SampleBuffer Coin() {
    std::vector<float> v(static_cast<std::size_t>(0.35 * kRate));
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double f = t < 0.07 ? 987.77 : 1318.51;  // B5 then E6, the classic ding
        const double u = t < 0.07 ? t : t - 0.07;
        const double s = (std::sin(kTau * f * u) + 0.3 * std::sin(kTau * 2 * f * u)) * std::exp(-u * 9);
        v[i] = static_cast<float>(s * std::min(1.0, t * 3000));
    }
    return ToBuffer(v, 0.5f);
}

double Midi(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

/// A calm loop: eight bars of four beats at 80 beats a minute (24 s), chords I-V-vi-IV twice, a walking
/// bass, a soft pad and a pentatonic tune. Every voice ends where it began, so the loop has no seam.
SampleBuffer Music() {
    constexpr double kBeat = 0.75;
    constexpr int kBars = 8;
    const double length = kBars * 4 * kBeat;
    const std::size_t n = static_cast<std::size_t>(length * kRate);
    std::vector<float> v(n, 0.f);
    const int roots[] = {48, 43, 45, 41};  // C, G, A, F
    const int thirds[] = {4, 4, 3, 4};
    const int tune[] = {72, 74, 76, 79, 76, 74, 72, 69, 67, 69, 72, 74, 76, 74, 72, 0,
                        76, 79, 81, 79, 76, 74, 76, 72, 69, 72, 74, 72, 69, 67, 72, 0};
    auto add = [&](double start, double dur, double freq, double gain, double attack, double decay,
                   int shape) {
        const std::size_t s0 = static_cast<std::size_t>(start * kRate);
        const std::size_t len = static_cast<std::size_t>(dur * kRate);
        for (std::size_t i = 0; i < len; ++i) {
            const double t = static_cast<double>(i) / kRate;
            double env = std::min(1.0, t / attack) * std::exp(-t * decay);
            env *= std::min(1.0, (dur - t) / 0.02);  // no click at the note's end
            const double ph = kTau * freq * t;
            double s = shape == 0   ? std::sin(ph)
                       : shape == 1 ? std::sin(ph) + 0.3 * std::sin(2 * ph) + 0.1 * std::sin(3 * ph)
                                    : (2.0 / 3.14159) * std::asin(std::sin(ph));
            v[(s0 + i) % n] += static_cast<float>(s * env * gain);
        }
    };
    for (int bar = 0; bar < kBars; ++bar) {
        const int chord = bar % 4;
        const double t0 = bar * 4 * kBeat;
        const int root = roots[chord];
        // Pad: the triad held through the bar.
        for (int interval : {0, thirds[chord], 7})
            add(t0, 4 * kBeat, Midi(root + 12 + interval), 0.06, 0.4, 0.25, 0);
        // Bass on beats one and three, a fifth on two and four.
        for (int beat = 0; beat < 4; ++beat)
            add(t0 + beat * kBeat, kBeat * 0.9, Midi(root - 12 + (beat % 2 ? 7 : 0)), 0.22, 0.01, 2.5, 1);
        // Tune: two notes a bar... four eighths on the second half of each bar.
        for (int k = 0; k < 4; ++k) {
            const int note = tune[(bar * 4 + k) % 32];
            if (note) add(t0 + (k + (k > 1 ? 0.5 : 0)) * kBeat, kBeat * 0.9, Midi(note), 0.12, 0.01, 3.0, 2);
        }
        // A soft tick on every half beat keeps time.
        Noise noise;
        for (int h = 0; h < 8; ++h) {
            const std::size_t s0 = static_cast<std::size_t>((t0 + h * kBeat / 2) * kRate);
            for (std::size_t i = 0; i < 1500; ++i)
                v[(s0 + i) % n] +=
                    static_cast<float>(noise.Next() * 0.03 * std::exp(-static_cast<double>(i) / 200.0));
        }
    }
    return ToBuffer(v, 0.9f);
}

}  // namespace

SampleBuffer MakeSound(const std::string& name) {
    if (name.starts_with("click_") && name.size() == 7 && name[6] >= '0' && name[6] <= '7')
        return Click(name[6] - '0');
    if (name == "kill") return Kill();
    if (name == "coin") return Coin();
    if (name == "music_main") return Music();
    return {};
}

}  // namespace gorlanth
