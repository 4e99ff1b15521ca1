#include "runtime/window/font.h"

#include <stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>

#ifndef RAMWAVE_FONT_FILE
#define RAMWAVE_FONT_FILE ""
#endif

namespace rw::window {

namespace {
// Printable ASCII and Latin-1.
constexpr int k_first_low = 32;
constexpr int k_count_low = 95;
constexpr int k_first_high = 160;
constexpr int k_count_high = 96;

/// The next code point of UTF-8 text; malformed bytes read as '?'.
char32_t next_code_point(std::string_view text, std::size_t& i) {
    const auto b = static_cast<unsigned char>(text[i++]);
    if (b < 0x80) return b;
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0) return U'?';
    char32_t cp = b & (0x3F >> extra);
    for (; extra > 0; --extra) {
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return U'?';
        cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    return cp;
}
}  // namespace

struct Font::Atlas {
    GLuint texture = 0;
    int width = 0;
    int height = 0;
    std::array<stbtt_packedchar, k_count_low + k_count_high> chars{};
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
        if (*place != '\0' && std::filesystem::is_regular_file(place, error)) return place;
    }
    return k_places[1];  // not there: loading it names the place a Debian system has it
}

std::unique_ptr<Font> Font::load(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    std::unique_ptr<Font> font(new Font());
    font->m_data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    stbtt_fontinfo info;
    if (font->m_data.empty() || stbtt_InitFont(&info, font->m_data.data(),
                                               stbtt_GetFontOffsetForIndex(font->m_data.data(), 0)) == 0) {
        error = "cannot read the font " + file.string();
        return nullptr;
    }
    return font;
}

Font::~Font() {
    for (auto& [size, atlas] : m_atlases) glDeleteTextures(1, &atlas->texture);
}

Font::Atlas& Font::atlas(float size) {
    const int px = std::clamp(static_cast<int>(std::lround(size)), 6, 160);
    auto& slot = m_atlases[px];
    if (slot) return *slot;
    slot = std::make_unique<Atlas>();
    Atlas& a = *slot;
    a.width = px <= 40 ? 512 : 1024;
    a.height = px <= 40 ? 512 : px <= 80 ? 1024 : 2048;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(a.width) * static_cast<std::size_t>(a.height));
    stbtt_pack_context pack;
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
    a.ascent = static_cast<float>(ascent) * stbtt_ScaleForPixelHeight(&info, static_cast<float>(px));

    glGenTextures(1, &a.texture);
    glBindTexture(GL_TEXTURE_2D, a.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, a.width, a.height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return a;
}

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
        if (cp >= k_first_low && cp < k_first_low + k_count_low)
            index = static_cast<int>(cp) - k_first_low;
        else if (cp >= k_first_high && cp < k_first_high + k_count_high)
            index = k_count_low + static_cast<int>(cp) - k_first_high;
        else
            index = '?' - k_first_low;
        stbtt_aligned_quad q;
        stbtt_GetPackedQuad(a.chars.data(), a.width, a.height, index, &pen_x, &pen_y, &q, 0);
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
