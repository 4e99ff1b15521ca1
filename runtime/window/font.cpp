/*
 * Rasterises glyphs into one-channel atlas textures and lays out UTF-8 text as quads that point
 * into them. An atlas is baked by the first measuring, layout or texture request that rounds to
 * its pixel size, and stays in the map until the font is destroyed. An empty data buffer selects
 * glyphs built from rectangles instead of the TrueType ones; both kinds fill the same packed-glyph
 * table, so layout has one path. Because baking uploads a texture, an OpenGL context must be
 * current even for measuring.
 */
#include "runtime/window/font.h"

#include <stb_easy_font.h>
#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#ifndef RAMWAVE_FONT_FILE
#define RAMWAVE_FONT_FILE ""
#endif

namespace rw::window {

namespace {
// Printable ASCII and Latin-1.
constexpr int k_first_low = 32;
// 32 + 95 ends the low range at 126, so code points 127 to 159 have no slot in the atlas.
constexpr int k_count_low = 95;
constexpr int k_first_high = 160;
constexpr int k_count_high = 96;

/// The next code point of UTF-8 text; malformed bytes read as '?'.
char32_t next_code_point(std::string_view text, std::size_t& i) {
    // The caller makes sure that i is inside the text. At least one byte is consumed per call, so
    // a loop over malformed text still ends.
    const auto b = static_cast<unsigned char>(text[i++]);
    if (b < 0x80) return b;
    // The number of continuation bytes the lead byte announces. A continuation byte in the lead
    // position (0x80 to 0xBF) gives -1 and reads as '?'.
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0) return U'?';
    // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for 1, 2 or 3 extra
    // bytes. C3 A9 gives 3, then (3 << 6) | 0x29 = 233, which is é.
    char32_t cp = b & (0x3F >> extra);
    for (; extra > 0; --extra) {
        // The byte that breaks a sequence is not consumed, so it is read next as a character of
        // its own: E2 followed by 'A' yields '?' and then 'A'.
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return U'?';
        cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    return cp;
}
}  // namespace

// One baked pixel size. The glyph table holds the low range in slots 0 to 94 and the high range
// from slot 95 on; baking and layout both depend on that order.
struct Font::Atlas {
    GLuint texture = 0;
    int width = 0;
    int height = 0;
    std::array<stbtt_packedchar, k_count_low + k_count_high> chars{};
    // Pixels from the top of a line to its baseline at the baked size; glyph offsets are relative
    // to the baseline.
    float ascent = 0.0f;
};

std::filesystem::path Font::default_file() {
    // The build's choice, then where distributions put DejaVu Sans (Debian, Fedora, Arch, by hand).
    static const char* const k_places[] = {
        RAMWAVE_FONT_FILE,
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/dejavu-sans-fonts/DejaVuSans.ttf",
        "/usr/share/fonts/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/TTF/DejaVuSans.ttf",
        "/usr/local/share/fonts/DejaVuSans.ttf",
    };
    std::error_code error;
    for (const char* place : k_places) {
        // The error_code overload makes a place that cannot be examined count as absent instead of
        // throwing.
        if (*place != '\0' && std::filesystem::is_regular_file(place, error)) return place;
    }
    return k_places[1];  // not there: loading it names the place a Debian system has it
}

// A file that cannot be opened yields no bytes, so it ends in the same error as an empty one. The
// bytes stay in the font because atlas() parses them again for each new size.
std::unique_ptr<Font> Font::load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    std::unique_ptr<Font> font(new Font());
    font->m_data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    // The emptiness test comes first, since stb_truetype reads the header without knowing the
    // buffer's length.
    if (font->m_data.empty() || stbtt_InitFont(&info, font->m_data.data(),
                                               stbtt_GetFontOffsetForIndex(font->m_data.data(), 0)) == 0) {
        error = "cannot read the font " + file.string();
        return nullptr;
    }
    return font;
}

// Leaves the data empty, which is what makes atlas() take the rectangle path.
std::unique_ptr<Font> Font::built_in() {
    return std::unique_ptr<Font>(new Font());
}

// stb_easy_font draws each glyph as rectangles on a grid 12 units high (descenders included); they are
// filled into the atlas at the size asked for, one cell a glyph, and described as packed glyphs so that
// layout reads them as it reads the TrueType ones.
void Font::bake_built_in(Atlas& a, int px, std::vector<unsigned char>& pixels) const {
    constexpr float k_cell_units = 12.0f;
    // Pixels per grid unit: at px 24 a unit is 2 pixels.
    const float unit = static_cast<float>(px) / k_cell_units;
    // The extra 2 leave a margin of one pixel on each side, so that linear filtering does not pick
    // up a neighbouring glyph.
    const int cell_height = static_cast<int>(std::ceil(static_cast<float>(px))) + 2;
    a.ascent = static_cast<float>(px) * 0.8f;
    std::array<char, 4096> quads{};
    int pen_x = 1;
    int pen_y = 1;
    for (int i = 0; i < k_count_low + k_count_high; ++i) {
        // The Latin-1 slots get a '?' as well, so layout can index them without knowing which kind
        // of font it has.
        const int code = i < k_count_low ? k_first_low + i : '?';
        char text[2] = {static_cast<char>(code), '\0'};
        const float advance = static_cast<float>(stb_easy_font_width(text)) * unit;
        const int cell_width = static_cast<int>(std::ceil(advance)) + 2;
        if (pen_x + cell_width >= a.width) {
            pen_x = 1;
            pen_y += cell_height + 1;
        }
        const int count =
            stb_easy_font_print(0.0f, 0.0f, text, nullptr, quads.data(), static_cast<int>(quads.size()));
        // Each quad is four vertices of 16 bytes (x, y, z, colour); the glyph's rectangles are axis-aligned.
        constexpr std::size_t k_vertex_bytes = 16;
        // Reduces the four vertices of each quad to a bounding box, which makes their order
        // irrelevant.
        for (std::size_t q = 0; q < static_cast<std::size_t>(count); ++q) {
            float x0 = 1.0e9f;
            float y0 = 1.0e9f;
            float x1 = -1.0e9f;
            float y1 = -1.0e9f;
            for (std::size_t v = 0; v < 4; ++v) {
                std::array<float, 2> xy{};
                std::memcpy(xy.data(), quads.data() + (q * 4 + v) * k_vertex_bytes, sizeof xy);
                x0 = std::min(x0, xy[0]);
                x1 = std::max(x1, xy[0]);
                y0 = std::min(y0, xy[1]);
                y1 = std::max(y1, xy[1]);
            }
            const int left = pen_x + 1 + static_cast<int>(std::lround(x0 * unit));
            const int right = pen_x + 1 + static_cast<int>(std::lround(x1 * unit));
            const int top = pen_y + 1 + static_cast<int>(std::lround(y0 * unit));
            const int bottom = pen_y + 1 + static_cast<int>(std::lround(y1 * unit));
            // A stroke keeps at least one pixel: at px 6 a rectangle from y 1 to 2 rounds to rows
            // 1 and 1 and would vanish without the max. The size tests keep writes inside the
            // buffer.
            for (int y = top; y < std::max(bottom, top + 1) && y < a.height; ++y)
                for (int x = left; x < std::max(right, left + 1) && x < a.width; ++x)
                    pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(a.width) +
                           static_cast<std::size_t>(x)] = 255;
        }
        stbtt_packedchar& c = a.chars[static_cast<std::size_t>(i)];
        c.x0 = static_cast<unsigned short>(pen_x);
        c.y0 = static_cast<unsigned short>(pen_y);
        c.x1 = static_cast<unsigned short>(pen_x + cell_width);
        c.y1 = static_cast<unsigned short>(pen_y + cell_height);
        // Offsets that cancel the margin. At px 20 the ascent is 16, so yoff is -17 and yoff2 is
        // 5; once layout adds the ascent, the cell spans -1 to 21 around a 20-pixel line.
        c.xoff = -1.0f;
        c.yoff = -a.ascent - 1.0f;
        c.xoff2 = static_cast<float>(cell_width) - 1.0f;
        c.yoff2 = static_cast<float>(cell_height) - a.ascent - 1.0f;
        c.xadvance = advance;
        pen_x += cell_width + 1;
    }
}

Font::~Font() {
    for (auto& [size, atlas] : m_atlases) glDeleteTextures(1, &atlas->texture);
}

Font::Atlas& Font::atlas(float size) {
    // Sizes that round alike share an atlas: 12.6 and 13.4 both use 13. layout() repeats this
    // clamp to find its scale, so the two must change together.
    const int px = std::clamp(static_cast<int>(std::lround(size)), 6, 160);
    auto& slot = m_atlases[px];
    if (slot) return *slot;
    slot = std::make_unique<Atlas>();
    Atlas& a = *slot;
    a.width = px <= 40 ? 512 : 1024;
    a.height = px <= 40 ? 512 : px <= 80 ? 1024 : 2048;
    // The vector starts zeroed, which is no coverage; baking writes only the glyphs.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height));
    if (m_data.empty()) {
        bake_built_in(a, px, pixels);
        upload(a, pixels);
        return a;
    }
    stbtt_pack_context pack;
    // Stride 0 means tightly packed rows, and the padding of 1 keeps filtered samples from
    // reaching the next glyph.
    stbtt_PackBegin(&pack, pixels.data(), a.width, a.height, 0, 1, nullptr);
    stbtt_PackFontRange(&pack, m_data.data(), 0, static_cast<float>(px), k_first_low, k_count_low,
                        a.chars.data());
    stbtt_PackFontRange(&pack, m_data.data(), 0, static_cast<float>(px), k_first_high, k_count_high,
                        a.chars.data() + k_count_low);
    stbtt_PackEnd(&pack);
    stbtt_fontinfo info;
    stbtt_InitFont(&info, m_data.data(), stbtt_GetFontOffsetForIndex(m_data.data(), 0));
    int ascent = 0;
    int descent = 0;
    int gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    // Converts font units to pixels with the scale the packer uses for a positive size. With an
    // ascent of 1900 and a descent of -500, px 24 gives 24 / 2400 = 0.01 and so an ascent of 19.
    a.ascent = static_cast<float>(ascent) * stbtt_ScaleForPixelHeight(&info, static_cast<float>(px));
    upload(a, pixels);
    return a;
}

void Font::upload(Atlas& a, const std::vector<unsigned char>& pixels) {
    glGenTextures(1, &a.texture);
    glBindTexture(GL_TEXTURE_2D, a.texture);
    // Rows are single bytes without padding, whatever the atlas width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, a.width, a.height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
    // There are no mipmaps, and the default minifying filter would need them for the texture to be
    // usable.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Pass the size given to layout(): the texture coordinates belong to that size's atlas.
GLuint Font::texture(float size) {
    return atlas(size).texture;
}

float Font::layout(std::string_view text, float size, float x, float y,
                   const std::function<void(const GlyphQuad&)>& emit) {
    Atlas& a = atlas(size);
    // The atlas is baked at a whole pixel size; small differences are scaled.
    const float scale = size / static_cast<float>(std::clamp(static_cast<int>(std::lround(size)), 6, 160));
    float pen_x = 0.0f;
    float pen_y = 0.0f;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t cp = next_code_point(text, i);
        int index = -1;
        // Finds the glyph slot: 'A' (65) is 33 and é (233) is 95 + 233 - 160 = 168. A newline lies
        // outside both ranges and shows as '?', so lines must be split before this.
        if (cp >= k_first_low && cp < k_first_low + k_count_low)
            index = static_cast<int>(cp) - k_first_low;
        else if (cp >= k_first_high && cp < k_first_high + k_count_high)
            index = k_count_low + static_cast<int>(cp) - k_first_high;
        else
            index = '?' - k_first_low;
        stbtt_aligned_quad q;
        stbtt_GetPackedQuad(a.chars.data(), a.width, a.height, index, &pen_x, &pen_y, &q, 0);
        // An empty callback only measures. Glyphs without width are not emitted, but the pen has
        // already moved past them.
        if (emit && q.x1 > q.x0)
            emit(GlyphQuad{x + q.x0 * scale, y + (a.ascent + q.y0) * scale, x + q.x1 * scale,
                           y + (a.ascent + q.y1) * scale, q.s0, q.t0, q.s1, q.t1});
    }
    return pen_x * scale;
}

float Font::width(std::string_view text, float size) {
    return layout(text, size, 0.0f, 0.0f, nullptr);
}

}  // namespace rw::window
