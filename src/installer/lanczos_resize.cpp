#include "installer/lanczos_resize.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vellora::installer {

namespace {

constexpr double LOBES = 3.0;

double lanczos(double x) {
    x = std::abs(x);
    // At the centre the formula below would be 0 / 0; its limit there is 1.
    if (x < 1e-9) return 1.0;
    if (x >= LOBES) return 0.0;
    const double px = std::numbers::pi * x;
    return LOBES * std::sin(px) * std::sin(px / LOBES) / (px * px);
}

// For each output position along one axis: the first source index and the
// normalised weights of the source pixels it draws on.
struct Taps {
    int first;
    std::vector<double> weights;
};

std::vector<Taps> taps(int from, int to) {
    const double scale = static_cast<double>(from) / to;
    // Shrinking 256 to 64 gives scale 4 and support 12, so about 24 source pixels feed each output
    // pixel; enlarging keeps the support at 3.
    const double support = LOBES * std::max(scale, 1.0);
    const double stretch = std::max(scale, 1.0);
    std::vector<Taps> out(static_cast<std::size_t>(to));
    for (int i = 0; i < to; ++i) {
        // Pixel centres sit at half positions: going from 4 to 2, output 0 is centred at 1.0,
        // midway between source pixels 0 and 1.
        const double centre = (i + 0.5) * scale;
        const int first = std::max(0, static_cast<int>(std::floor(centre - support)));
        const int last = std::min(from - 1, static_cast<int>(std::ceil(centre + support)));
        Taps t{first, {}};
        double sum = 0;
        for (int j = first; j <= last; ++j) {
            const double w = lanczos((j + 0.5 - centre) / stretch);
            t.weights.push_back(w);
            sum += w;
        }
        // The window is cut off at the picture's edges, so the raw weights do not add up to 1;
        // without this division the brightness would drift.
        for (double& w : t.weights) w /= sum;
        out[static_cast<std::size_t>(i)] = std::move(t);
    }
    return out;
}

}  // namespace

Rgba resize_lanczos(const Rgba& source, int width, int height) {
    if (source.width <= 0 || source.height <= 0 || width <= 0 || height <= 0) return {};
    // Premultiplied alpha, as doubles, then horizontal pass, then vertical.
    const std::size_t sw = static_cast<std::size_t>(source.width), sh = static_cast<std::size_t>(source.height);
    std::vector<double> pre(sw * sh * 4);
    for (std::size_t p = 0; p < sw * sh; ++p) {
        const double a = source.pixels[p * 4 + 3] / 255.0;
        for (int c = 0; c < 3; ++c) pre[p * 4 + c] = source.pixels[p * 4 + c] * a;
        pre[p * 4 + 3] = source.pixels[p * 4 + 3];
    }
    const auto across = taps(source.width, width);
    const std::size_t w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    std::vector<double> mid(w * sh * 4, 0.0);
    for (std::size_t y = 0; y < sh; ++y)
        for (std::size_t x = 0; x < w; ++x)
            for (std::size_t k = 0; k < across[x].weights.size(); ++k) {
                const std::size_t s = (y * sw + static_cast<std::size_t>(across[x].first) + k) * 4;
                for (int c = 0; c < 4; ++c) mid[(y * w + x) * 4 + c] += across[x].weights[k] * pre[s + c];
            }
    const auto down = taps(source.height, height);
    Rgba out{width, height, std::vector<std::uint8_t>(w * h * 4)};
    for (std::size_t y = 0; y < h; ++y)
        for (std::size_t x = 0; x < w; ++x) {
            double v[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < down[y].weights.size(); ++k) {
                const std::size_t s = ((static_cast<std::size_t>(down[y].first) + k) * w + x) * 4;
                for (int c = 0; c < 4; ++c) v[c] += down[y].weights[k] * mid[s + c];
            }
            const double a = std::clamp(v[3], 0.0, 255.0);
            for (int c = 0; c < 3; ++c) {
                const double colour = a > 0 ? v[c] / (a / 255.0) : 0.0;
                out.pixels[(y * w + x) * 4 + c] =
                    static_cast<std::uint8_t>(std::lround(std::clamp(colour, 0.0, 255.0)));
            }
            out.pixels[(y * w + x) * 4 + 3] = static_cast<std::uint8_t>(std::lround(a));
        }
    return out;
}

}  // namespace vellora::installer
