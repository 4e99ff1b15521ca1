/*
 * Stores and loads 8-bit RGBA images through stb and counts the pixels in which two of them
 * differ. Pixels carries the data between the functions, four bytes a pixel with no padding
 * between rows.
 */
#include "runtime/window/image_file.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstdlib>

namespace rw::window {

bool write_png(const std::filesystem::path& path, const Pixels& pixels, std::string& error) {
    // The size check matters because stb gets only a pointer: a short buffer would be read past
    // its end.
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.rgba.size() !=
            static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height) * 4) {
        error = "cannot write " + path.string() + ": the image is empty";
        return false;
    }
    if (stbi_write_png(path.c_str(), pixels.width, pixels.height, 4, pixels.rgba.data(), pixels.width * 4) ==
        0) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

bool read_png(const std::filesystem::path& path, Pixels& pixels, std::string& error) {
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (data == nullptr) {
        const char* why = stbi_failure_reason();
        error = "cannot read " + path.string() + ": " + (why != nullptr ? why : "unknown reason");
        return false;
    }
    // The output is touched only after a successful decode, so a failed read leaves the caller's
    // image as it was.
    pixels.width = width;
    pixels.height = height;
    pixels.rgba.assign(data, data + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    stbi_image_free(data);
    return true;
}

// A pixel counts once, by its worst channel: with tolerance 2, channel differences of 1, 0, 3 and
// 0 make it differ.
ImageDifference compare(const Pixels& a, const Pixels& b, int tolerance) {
    ImageDifference d;
    d.same_size = a.width == b.width && a.height == b.height && a.rgba.size() == b.rgba.size();
    if (!d.same_size) return d;
    d.pixels = a.rgba.size() / 4;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
        int worst = 0;
        for (std::size_t c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(int{a.rgba[i + c]} - int{b.rgba[i + c]}));
        d.largest = std::max(d.largest, worst);
        if (worst > tolerance) ++d.differing;
    }
    return d;
}

}  // namespace rw::window
