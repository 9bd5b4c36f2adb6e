// Draws the product art: logo.png (256 x 256) and icon.ico (16 to 256
// pixels), a receipt leaving a rounded violet tile. Run by hand when the art
// changes; the build uses the committed files in packaging/art/.
//
//   draw_art OUTPUT_DIR
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Colour {
    double r, g, b, a;
};

Colour over(Colour top, Colour below) {
    const double a = top.a + below.a * (1 - top.a);
    if (a <= 0) return {0, 0, 0, 0};
    auto mix = [&](double t, double b) { return (t * top.a + b * below.a * (1 - top.a)) / a; };
    return {mix(top.r, below.r), mix(top.g, below.g), mix(top.b, below.b), a};
}

double rounded_box(double x, double y, double cx, double cy, double hw, double hh, double radius) {
    const double qx = std::abs(x - cx) - hw + radius, qy = std::abs(y - cy) - hh + radius;
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - radius;
}

// The picture in a unit square, (0,0) top left: colour at one point.
Colour shade(double x, double y) {
    Colour c{0, 0, 0, 0};
    // Tile: violet, lighter at the top.
    if (rounded_box(x, y, 0.5, 0.5, 0.47, 0.47, 0.2) < 0) {
        const double t = y;
        c = {(0x8a * (1 - t) + 0x5a * t) / 255, (0x7c * (1 - t) + 0x4e * t) / 255, (0xf0 * (1 - t) + 0xc7 * t) / 255,
             1};
    }
    // Printer slot.
    if (rounded_box(x, y, 0.5, 0.27, 0.3, 0.045, 0.04) < 0) c = over({0x1a / 255.0, 0x1a / 255.0, 0x2e / 255.0, 1}, c);
    // Receipt with a zigzag torn edge.
    const double tooth = 0.06;
    const double zig = 0.8 - std::abs(std::fmod(x - 0.26 + 10 * tooth, 2 * tooth) - tooth) * 0.6;
    if (x > 0.28 && x < 0.72 && y > 0.27 && y < zig) {
        c = over({1, 1, 1, 1}, c);
        // Text lines: a title, three item lines, a total.
        const double lines[][3] = {
            {0.38, 0.36, 0.64}, {0.47, 0.34, 0.60}, {0.54, 0.34, 0.66}, {0.61, 0.34, 0.56}, {0.69, 0.46, 0.66}};
        for (const auto& l : lines)
            if (rounded_box(x, y, (l[1] + l[2]) / 2, l[0], (l[2] - l[1]) / 2, 0.018, 0.018) < 0)
                c = over({0x6c / 255.0, 0x5c / 255.0, 0xe7 / 255.0, 1}, c);
    }
    return c;
}

// Each pixel is the average of 8 x 8 samples, so edges are smooth.
std::vector<std::uint8_t> render(int size) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
    constexpr int n = 8;
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < n; ++sy)
                for (int sx = 0; sx < n; ++sx) {
                    const Colour c = shade((px + (sx + 0.5) / n) / size, (py + (sy + 0.5) / n) / size);
                    r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
                }
            auto* p = &rgba[(static_cast<std::size_t>(py) * size + px) * 4];
            const double alpha = a / (n * n);
            p[0] = static_cast<std::uint8_t>(std::lround(a > 0 ? 255 * r / a : 0));
            p[1] = static_cast<std::uint8_t>(std::lround(a > 0 ? 255 * g / a : 0));
            p[2] = static_cast<std::uint8_t>(std::lround(a > 0 ? 255 * b / a : 0));
            p[3] = static_cast<std::uint8_t>(std::lround(255 * alpha));
        }
    return rgba;
}

std::string png(int size) {
    std::string out;
    const auto pixels = render(size);
    stbi_write_png_to_func(
        [](void* ctx, void* data, int n) {
            static_cast<std::string*>(ctx)->append(static_cast<char*>(data), static_cast<std::size_t>(n));
        },
        &out, size, size, 4, pixels.data(), size * 4);
    return out;
}

void put16(std::string& s, unsigned v) {
    s.push_back(static_cast<char>(v & 0xff)), s.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& s, unsigned v) { put16(s, v & 0xffff), put16(s, v >> 16); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_art OUTPUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    std::ofstream(dir + "/logo.png", std::ios::binary) << png(256);

    // ICO holding PNG images (Windows Vista and later read them at every size).
    const int sizes[] = {16, 24, 32, 48, 64, 256};
    std::vector<std::string> images;
    for (int s : sizes) images.push_back(png(s));
    std::string ico;
    put16(ico, 0), put16(ico, 1), put16(ico, static_cast<unsigned>(images.size()));
    unsigned offset = 6 + 16 * static_cast<unsigned>(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        ico.push_back(static_cast<char>(sizes[i] == 256 ? 0 : sizes[i]));
        ico.push_back(static_cast<char>(sizes[i] == 256 ? 0 : sizes[i]));
        ico.push_back(0), ico.push_back(0);
        put16(ico, 1), put16(ico, 32);
        put32(ico, static_cast<unsigned>(images[i].size())), put32(ico, offset);
        offset += static_cast<unsigned>(images[i].size());
    }
    for (const auto& image : images) ico += image;
    std::ofstream(dir + "/icon.ico", std::ios::binary) << ico;
    return 0;
}
