#pragma once
// RGBA images in memory and as PNG files (stb_image_write, stb_image).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace rw::window {

/// 8-bit RGBA pixels, rows from the top.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    const std::uint8_t* at(int x, int y) const {
        return rgba.data() +
               (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                   4;
    }
};

/// Writes the image as a PNG; false and `error` set when the file cannot be written.
bool write_png(const std::filesystem::path& path, const Pixels& pixels, std::string& error);
/// Reads a PNG (any channel count, converted to RGBA); false and `error` set when it cannot.
bool read_png(const std::filesystem::path& path, Pixels& pixels, std::string& error);

/// How two images of the same size differ: pixels with any channel more than `tolerance` off.
struct ImageDifference {
    bool same_size = false;
    std::size_t pixels = 0;
    std::size_t differing = 0;
    int largest = 0;  ///< the largest channel difference seen
    double fraction() const {
        return pixels == 0 ? 1.0 : static_cast<double>(differing) / static_cast<double>(pixels);
    }
};
ImageDifference compare(const Pixels& a, const Pixels& b, int tolerance);

}  // namespace rw::window
