#pragma once
// TrueType text (DejaVu Sans through stb_truetype): glyph atlases baked per pixel size on first use,
// text measured and laid out as textured quads.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"
#include "runtime/window/gl.h"

namespace rw::window {

/// One glyph to draw: its screen rectangle (pixels, origin top-left) and its place in the atlas.
struct GlyphQuad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};

class Font {
public:
    /// The font file's bytes; null and `error` set when it cannot be read or is not a font.
    static std::unique_ptr<Font> load(const std::filesystem::path& file, std::string& error);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    /// The default UI font (DejaVu Sans).
    static std::filesystem::path default_file();
    /// A plain bitmap font built in (printable ASCII; other characters show as '?'): text stays readable
    /// on a system without the UI font.
    static std::unique_ptr<Font> built_in();

    /// Lays out UTF-8 text at `size` pixels with its top at y, starting at x; calls `emit` per glyph.
    /// Returns the width. Characters outside Latin-1 show as '?'.
    float layout(std::string_view text, float size, float x, float y,
                 const std::function<void(const GlyphQuad&)>& emit);
    float width(std::string_view text, float size);
    /// The distance from one line's top to the next's.
    float line_height(float size) const { return size * 1.2f; }
    /// The atlas texture (one channel: coverage) for text of this size; made on first use.
    GLuint texture(float size);

private:
    struct Atlas;
    Font() = default;
    Atlas& atlas(float size);
    void bake_built_in(Atlas& a, int px, std::vector<unsigned char>& pixels) const;
    static void upload(Atlas& a, const std::vector<unsigned char>& pixels);

    std::vector<unsigned char> m_data;
    std::map<int, std::unique_ptr<Atlas>> m_atlases;
};

}  // namespace rw::window
