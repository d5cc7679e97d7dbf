// Draws the game's sound effects from sine partials, filtered noise and envelopes, and writes them
// as mono 16-bit 44.1 HZ WAV files: `make_sounds <folder>` (the build's `sounds` target writes
// them into assets/sounds/). Every sound comes from a fixed seed, so a rerun rewrites the same files.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "output_folder.h"

namespace {

constexpr int RATE = 44100;
constexpr double TAU = 6.283185307179586;

using Samples = std::vector<float>;

int ToFrame(double seconds) { return static_cast<int>(std::lround(seconds * RATE)); }

// Our own uniform draws: the standard distributions differ between library versions.
class Noise {
public:
    explicit Noise(uint32_t seed) : _engine(seed) {}
    double Uniform(double lo, double hi) { return lo + (hi - lo) * (static_cast<double>(_engine()) / 4294967296.0); }
    float White() { return static_cast<float>(Uniform(-1, 1)); }

private:
    std::mt19937 _engine;
};

// A resonant band-pass (the usual biquad with a constant 0 dB peak).
class BandPass {
public:
    BandPass(double hz, double q) { Tune(hz, q); }
    void Tune(double hz, double q) {
        const double w = TAU * hz / RATE, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
        _b0 = alpha / a0;
        _a1 = -2 * std::cos(w) / a0;
        _a2 = (1 - alpha) / a0;
    }
    float Step(float x) {
        const double y = _b0 * (x - _x2) - _a1 * _y1 - _a2 * _y2;
        _x2 = _x1;
        _x1 = x;
        _y2 = _y1;
        _y1 = y;
        return static_cast<float>(y);
    }

private:
    double _b0 = 0, _a1 = 0, _a2 = 0, _x1 = 0, _x2 = 0, _y1 = 0, _y2 = 0;
};

class LowPass {
public:
    explicit LowPass(double hz) : _k(1 - std::exp(-TAU * hz / RATE)) {}
    float Step(float x) { return _y += static_cast<float>(_k) * (x - _y); }

private:
    double _k;
    float _y = 0;
};

// A struck partial: a sine that starts at phase 0 and dies away exponentially.
void Ping(Samples& out, double start, double hz, double amplitude, double decaySeconds, double attackSeconds = 0.002) {
    const int first = ToFrame(start);
    const int length = ToFrame(decaySeconds * 7);
    for (int i = 0; i < length && first + i < static_cast<int>(out.size()); ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double attack = attackSeconds > 0 ? std::min(1.0, t / attackSeconds) : 1.0;
        out[first + i] += static_cast<float>(amplitude * attack * std::exp(-t / decaySeconds) * std::sin(TAU * hz * t));
    }
}

// A bell-like note: a fundamental with a few softer, slightly stretched overtones.
void Bell(Samples& out, double start, double hz, double amplitude, double decaySeconds) {
    Ping(out, start, hz, amplitude, decaySeconds, 0.004);
    Ping(out, start, hz * 2.0, amplitude * 0.35, decaySeconds * 0.6, 0.004);
    Ping(out, start, hz * 3.01, amplitude * 0.12, decaySeconds * 0.4, 0.004);
    Ping(out, start, hz * 4.17, amplitude * 0.05, decaySeconds * 0.3, 0.004);
}

// A gliding tone from `fromHz` to `toHz` (exponentially), shaped by `envelope(0..1)`.
void Glide(Samples& out, double start, double seconds, double fromHz, double toHz, double amplitude,
           const std::function<double(double)>& envelope, double secondHarmonic = 0) {
    const int first = ToFrame(start), length = ToFrame(seconds);
    double phase = 0;
    for (int i = 0; i < length && first + i < static_cast<int>(out.size()); ++i) {
        const double u = static_cast<double>(i) / length;
        phase += TAU * fromHz * std::pow(toHz / fromHz, u) / RATE;
        const double wave = std::sin(phase) + secondHarmonic * std::sin(2 * phase);
        out[first + i] += static_cast<float>(amplitude * envelope(u) * wave);
    }
}

// A burst of band-passed noise with a sharp start and an exponential tail.
void Burst(Samples& out, Noise& noise, double start, double hz, double q, double amplitude, double decaySeconds,
           double attackSeconds = 0.0005) {
    BandPass filter(hz, q);
    const int first = ToFrame(start), length = ToFrame(decaySeconds * 7);
    for (int i = 0; i < length && first + i < static_cast<int>(out.size()); ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double env = std::min(1.0, t / attackSeconds) * std::exp(-t / decaySeconds);
        out[first + i] += static_cast<float>(amplitude * env) * filter.Step(noise.White());
    }
}

// Scales to a peak level, then shapes the ends so nothing clicks: a short rise and a gentle fall.
void Finish(Samples& s, float peak, double fadeInSeconds = 0.0015, double fadeOutSeconds = 0.012) {
    float current = 0;
    for (float v : s) current = std::max(current, std::fabs(v));
    if (current > 0)
        for (float& v : s) v *= peak / current;
    const int in = std::min(ToFrame(fadeInSeconds), static_cast<int>(s.size()));
    const int out = std::min(ToFrame(fadeOutSeconds), static_cast<int>(s.size()));
    for (int i = 0; i < in; ++i) s[i] *= static_cast<float>(0.5 - 0.5 * std::cos(TAU * 0.5 * i / in));
    for (int i = 0; i < out; ++i) s[s.size() - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(TAU * 0.5 * i / out));
}

Samples Blank(double seconds) { return Samples(static_cast<size_t>(ToFrame(seconds)), 0.0f); }

// ---- the sounds ----

// A fence board snapping: a sharp crack, the board's hollow knock, and a few splinters after it.
// Variations differ in their seed and in the board's pitch (`pitch` scales every mode).
Samples FenceCut(uint32_t seed, double pitch) {
    Samples s = Blank(0.45);
    Noise noise(seed);
    Burst(s, noise, 0.0, 2600 * pitch, 0.9, 1.0, 0.006);
    Burst(s, noise, 0.0, 900 * pitch, 1.2, 0.6, 0.012);
    const double modes[][3] = {{185, 0.8, 0.07}, {410, 0.6, 0.05}, {730, 0.45, 0.035}, {1150, 0.3, 0.02}};
    for (const auto& m : modes) Ping(s, 0.001, m[0] * pitch, m[1], m[2], 0.0008);
    Burst(s, noise, 0.055, 1900, 1.5, 0.45, 0.008);
    for (int i = 0; i < 6; ++i) Burst(s, noise, noise.Uniform(0.08, 0.25), noise.Uniform(1500, 4000), 2, 0.15, 0.004);
    Finish(s, 0.8f);
    return s;
}

// A chunk of wood chopped through: a short, bright knock with a swish of the blade.
Samples WoodCut(uint32_t seed, double pitch) {
    Samples s = Blank(0.3);
    Noise noise(seed);
    const double modes[][3] = {{320, 0.9, 0.04}, {760, 0.55, 0.03}, {1400, 0.35, 0.018}, {2300, 0.2, 0.01}};
    for (const auto& m : modes) Ping(s, 0.0, m[0] * pitch, m[1], m[2], 0.0008);
    Burst(s, noise, 0.0, 3200, 0.8, 0.7, 0.012);
    Burst(s, noise, 0.03, 2200, 1.5, 0.2, 0.01);
    Finish(s, 0.8f);
    return s;
}

// A pot breaking: a glassy clink of high, inharmonic partials and a smaller shard a moment later.
Samples CeramicCut(uint32_t seed, double pitch) {
    Samples s = Blank(0.8);
    Noise noise(seed);
    Burst(s, noise, 0.0, 6000, 0.7, 0.5, 0.002);
    const double partials[][3] = {
        {2093, 0.8, 0.2}, {3320, 0.55, 0.15}, {4870, 0.4, 0.1}, {6510, 0.25, 0.08}, {8300, 0.15, 0.05}};
    for (const auto& p : partials) Ping(s, 0.0, p[0] * pitch, p[1], p[2], 0.0005);
    const double shard = noise.Uniform(0.07, 0.12);
    for (const auto& p : partials) Ping(s, shard, p[0] * pitch * 1.13, p[1] * 0.35, p[2] * 0.7, 0.0005);
    Finish(s, 0.8f, 0.0015, 0.04);
    return s;
}

// A crate giving way: a low thump under a crunch of many small cracks.
Samples CrateCrush(uint32_t seed, double pitch) {
    Samples s = Blank(0.6);
    Noise noise(seed);
    Glide(s, 0.0, 0.25, 95 * pitch, 50 * pitch, 0.9, [](double u) { return std::min(1.0, u * 60) * std::exp(-u * 5); });
    Ping(s, 0.0, 240 * pitch, 0.5, 0.05, 0.001);
    Ping(s, 0.0, 520 * pitch, 0.35, 0.035, 0.001);
    Burst(s, noise, 0.0, 1500, 0.7, 0.8, 0.01);
    for (int i = 0; i < 16; ++i)
        Burst(s, noise, noise.Uniform(0.01, 0.35), noise.Uniform(900, 3200), 1.5, noise.Uniform(0.2, 0.5),
              noise.Uniform(0.003, 0.008));
    Finish(s, 0.8f);
    return s;
}

// A blade through a carrot: a quick swish that rises in pitch, with a faint ring at its end.
Samples Slice(uint32_t seed, double pitch) {
    Samples s = Blank(0.3);
    Noise noise(seed);
    BandPass filter(1500 * pitch, 2.5);
    const int length = ToFrame(0.22);
    for (int i = 0; i < length; ++i) {
        const double u = static_cast<double>(i) / length;
        filter.Tune(1500 * pitch * std::pow(4.0, u), 2.5);
        const double env = std::sin(std::min(1.0, u * 1.3) * TAU * 0.5);
        s[i] += static_cast<float>(env) * filter.Step(noise.White());
    }
    Ping(s, 0.15, 3520 * pitch, 0.12, 0.05);
    Finish(s, 0.75f);
    return s;
}

// Carrot pieces clicking back together: four quick bell notes rising up a major chord.
Samples Assembly() {
    Samples s = Blank(1.0);
    const double notes[] = {1046.5, 1318.5, 1568.0, 2093.0};
    for (int i = 0; i < 4; ++i) Bell(s, 0.08 * i, notes[i], 0.5, 0.22);
    Finish(s, 0.75f);
    return s;
}

// A pressure plate going down (the tone rises) or coming back up (it falls), after a small click.
Samples Plate(bool on) {
    Samples s = Blank(0.25);
    Noise noise(on ? 61 : 67);
    Burst(s, noise, 0.0, 2500, 1.0, 0.35, 0.002);
    const double from = on ? 480 : 820, to = on ? 820 : 480;
    Glide(
        s, 0.005, 0.16, from, to, 0.8, [](double u) { return std::sin(u * TAU * 0.5); }, 0.25);
    Finish(s, 0.75f);
    return s;
}

// Level cleared: a bright arpeggio up the major chord, then the chord rings out with a little vibrato.
Samples LevelClear() {
    Samples s = Blank(1.7);
    const double arpeggio[] = {523.25, 659.25, 783.99, 1046.5};
    for (int i = 0; i < 4; ++i) Bell(s, 0.11 * i, arpeggio[i], 0.45, 0.18);
    const double chord[] = {1046.5, 1318.5, 1568.0};
    const int first = ToFrame(0.5), length = ToFrame(1.2);
    for (double hz : chord) {
        double phase = 0;
        for (int i = 0; i < length; ++i) {
            const double t = static_cast<double>(i) / RATE;
            phase += TAU * hz * (1 + 0.004 * std::sin(TAU * 5.5 * t)) / RATE;
            const double env = std::min(1.0, t / 0.02) * std::exp(-t / 0.45);
            // a soft triangle-like voice: odd harmonics falling off fast
            const double wave = std::sin(phase) + std::sin(3 * phase) / 9 + std::sin(5 * phase) / 25;
            s[first + i] += static_cast<float>(0.3 * env * wave);
        }
    }
    Finish(s, 0.8f, 0.0015, 0.05);
    return s;
}

// The saw losing size: a falling "bwoop" with a slight wobble.
Samples SawShrink() {
    Samples s = Blank(0.45);
    Glide(
        s, 0.0, 0.42, 900, 240, 0.8,
        [](double u) { return std::min(1.0, u * 25) * (1 - u) * (0.85 + 0.15 * std::cos(TAU * 6 * u)); }, 0.3);
    Finish(s, 0.75f);
    return s;
}

// The mower running: a motor hum, a whirring blade and a hiss of cut grass, all repeating exactly
// once a second so the loop has no seam.
Samples MowingLoop() {
    Samples s = Blank(1.0);
    const int n = static_cast<int>(s.size());
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double hum = 0.5 * std::sin(TAU * 90 * t) + 0.3 * std::sin(TAU * 180 * t + 0.7) +
                           0.18 * std::sin(TAU * 270 * t + 1.9) + 0.1 * std::sin(TAU * 360 * t + 0.3);
        const double whir = 0.25 * (0.6 + 0.4 * std::sin(TAU * 15 * t)) * std::sin(TAU * 450 * t);
        s[i] = static_cast<float>(hum + whir);
    }
    // Filtered noise made periodic: run the filter over the noise twice and keep the second pass,
    // whose start continues from the end of the first.
    Noise noise(71);
    Samples white(n);
    for (float& v : white) v = noise.White();
    BandPass filter(1300, 0.8);
    LowPass smooth(5000);
    for (int i = 0; i < n; ++i) smooth.Step(filter.Step(white[i]));
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / RATE;
        s[i] += static_cast<float>(0.35 * (0.75 + 0.25 * std::sin(TAU * 30 * t))) * smooth.Step(filter.Step(white[i]));
    }
    Finish(s, 0.5f, 0, 0);
    return s;
}

// A foot in the grass: two or three soft rustles of high, band-passed noise.
Samples StepGrass(uint32_t seed) {
    Samples s = Blank(0.2);
    Noise noise(seed);
    const int rustles = 2 + static_cast<int>(noise.Uniform(0, 2));
    for (int i = 0; i < rustles; ++i)
        Burst(s, noise, i * noise.Uniform(0.02, 0.04), noise.Uniform(2800, 5200), 1.2, noise.Uniform(0.5, 1.0),
              noise.Uniform(0.015, 0.03), 0.006);
    Finish(s, 0.3f);
    return s;
}

// A foot on hard ground: a short, dull tap.
Samples StepGround(uint32_t seed) {
    Samples s = Blank(0.12);
    Noise noise(seed);
    Ping(s, 0.0, noise.Uniform(140, 190), 1.0, 0.018, 0.001);
    Ping(s, 0.0, noise.Uniform(420, 520), 0.3, 0.01, 0.001);
    LowPass dull(2000);
    const int click = ToFrame(0.02);
    for (int i = 0; i < click; ++i) {
        const double t = static_cast<double>(i) / RATE;
        s[i] += static_cast<float>(0.6 * std::exp(-t / 0.003)) * dull.Step(noise.White());
    }
    Finish(s, 0.35f);
    return s;
}

// A coin: two bright, slightly detuned square-ish notes a fourth apart ("ding-ding"), the second
// held longer. `pitch` shifts the pair so repeated coins do not sound identical.
Samples Coin(double pitch) {
    Samples s = Blank(0.5);
    const double first = 987.77 * pitch, second = 1318.5 * pitch;
    for (int k = 1; k <= 7; k += 2) {
        Ping(s, 0.0, first * k, 0.5 / k, 0.05 / (0.5 + 0.5 * k), 0.001);
        Ping(s, 0.07, second * k, 0.5 / k, 0.16 / (0.5 + 0.5 * k), 0.001);
    }
    Finish(s, 0.75f);
    return s;
}

// A star picked up: a quick climb of bell notes and a few tiny high pings that glitter after it.
Samples StarCollect() {
    Samples s = Blank(0.75);
    Noise noise(83);
    const double notes[] = {1318.5, 1661.2, 1975.5, 2637.0};
    for (int i = 0; i < 4; ++i) Bell(s, 0.05 * i, notes[i], 0.45, 0.15);
    for (int i = 0; i < 7; ++i) Ping(s, noise.Uniform(0.18, 0.45), noise.Uniform(4000, 7000), 0.12, 0.04);
    Finish(s, 0.75f);
    return s;
}

bool Write(const std::filesystem::path& file, const Samples& samples) {
    SF_INFO info{};
    info.samplerate = RATE;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!f) {
        std::fprintf(stderr, "make_sounds: cannot write %s: %s\n", file.c_str(), sf_strerror(nullptr));
        return false;
    }
    const bool ok = sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size())) ==
                    static_cast<sf_count_t>(samples.size());
    sf_close(f);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path folder;
    if (const int failed = tools::OutputFolder(argc, argv, "make_sounds", folder)) return failed;
    struct Entry {
        std::string Name;
        Samples Sound;
    };
    std::vector<Entry> sounds = {
        {"fence_cut_1", FenceCut(11, 1.0)},
        {"fence_cut_2", FenceCut(12, 0.89)},
        {"fence_cut_3", FenceCut(13, 1.12)},
        {"wood_cut_1", WoodCut(23, 1.0)},
        {"wood_cut_2", WoodCut(24, 0.86)},
        {"wood_cut_3", WoodCut(25, 1.15)},
        {"ceramic_cut_1", CeramicCut(37, 1.0)},
        {"ceramic_cut_2", CeramicCut(38, 0.9)},
        {"ceramic_cut_3", CeramicCut(39, 1.1)},
        {"crate_crush_1", CrateCrush(41, 1.0)},
        {"crate_crush_2", CrateCrush(42, 0.85)},
        {"crate_crush_3", CrateCrush(43, 1.18)},
        {"slice_1", Slice(53, 1.0)},
        {"slice_2", Slice(54, 0.84)},
        {"slice_3", Slice(55, 1.19)},
        {"coin_1", Coin(1.0)},
        {"coin_2", Coin(1.06)},
        {"coin_3", Coin(0.94)},
        {"assembly", Assembly()},
        {"plate_on", Plate(true)},
        {"plate_off", Plate(false)},
        {"level_clear", LevelClear()},
        {"saw_shrink", SawShrink()},
        {"mowing_loop", MowingLoop()},
        {"star_collect", StarCollect()},
        {"step_grass_1", StepGrass(101)},
        {"step_grass_2", StepGrass(102)},
        {"step_grass_3", StepGrass(103)},
        {"step_ground_1", StepGround(201)},
        {"step_ground_2", StepGround(202)},
        {"step_ground_3", StepGround(203)},
    };
    bool ok = true;
    for (const Entry& e : sounds) ok = Write(folder / (e.Name + ".wav"), e.Sound) && ok;
    return ok ? 0 : 1;
}
