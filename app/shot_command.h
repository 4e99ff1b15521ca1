#pragma once
// `ramwave shot`: renders a scene (or where a scenario script leaves the game) offscreen with the
// window's renderer and writes a PNG.

#include <iosfwd>
#include <string>

#include "app/command.h"
#include "runtime/window/image_file.h"

namespace rw::app {

struct ShotOptions {
    std::string scene;        ///< a scene of the build list; empty: the start-up scene (or the script's)
    std::string script;       ///< a scenario script to run first, headless; empty for none
    std::string script_text;  ///< the script's text instead of reading `script` (which then only names it)
    int frames = 3;           ///< frames drawn before the picture is taken
    int width = 1280;
    int height = 720;
    std::string out;                ///< the PNG to write
    std::string content;            ///< content folder; empty for the shipped content
    int quality = -1;               ///< a quality level to switch to first; -1 keeps the default
    int bench = 0;                  ///< after the picture, time this many more frames and print the figures
    float resolution_scale = 0.0f;  ///< the world's internal resolution; 0 follows the quality level
    bool passes = false;  ///< with bench: also time each pass on its own and a bare full-screen pass
    std::string sheet;    ///< instead of one picture: the folder the docs' pictures are written into
};

/// Parses "WxH" (each 16 to 8192); false when it is not that.
bool parse_size(const std::string& text, int& width, int& height);

/// Renders the picture into `pixels`. Returns 0 on success, 1 when no OpenGL context can be opened or
/// the run fails (one line on `err` says why), 2 on bad input (content, scene, script).
int render_shot(const ShotOptions& options, window::Pixels& pixels, std::ostream& out, std::ostream& err);
/// render_shot, then writes the PNG.
int run_shot(const ShotOptions& options, std::ostream& out, std::ostream& err);
/// Writes the pictures docs/ and the README show into `options.sheet` (its images/ folder's layout):
/// ocean-level.png, the level from the chase camera, and arenas/level1..10.png and free-drive.png from
/// above. Returns as run_shot does, at the first picture that fails.
int run_sheet(const ShotOptions& options, std::ostream& out, std::ostream& err);

}  // namespace rw::app
