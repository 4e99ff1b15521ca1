// Composes the game's music: four short themes that loop, written as standard MIDI files for a General
// MIDI synthesiser, each with the clip file that names it. The same program writes the same bytes.
//
// Usage: ramwave_compose DIR            writes <Theme>.mid and <Theme>.json into DIR (content/audio)
//        ramwave_compose --check DIR    exits 1 when a file in DIR differs from what it would write
//
// A theme is a tempo, a chord per bar (or two), a melody written out note by note, and parts built from
// the chords: pads, chord stabs, bass lines, arpeggios and drum patterns. Every note ends by the last
// bar's end, where the file ends, so the synthesiser's loop comes back in time.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Each theme function fills a Piece, starting with the chords, because pad(), stabs(), bass() and
// arpeggio() look their harmony up there. Those generators, with melody(), drums() and crash(),
// count in sixteenth steps and append notes to a Part through add(), which converts steps to
// ticks. midi_file() then turns each Part into Events that track() sorts and writes as delta
// times, while clip_file() describes the same Piece as JSON. main() holds the finished bytes in
// memory before it writes or compares them. A slip in the written-out music throws from fail() or
// the standard library and ends in main()'s catch.
constexpr int k_ticks_per_quarter = 480;
constexpr int k_step = k_ticks_per_quarter / 4;  // a sixteenth note
constexpr int k_steps_per_bar = 16;
constexpr int k_drums = 9;  // the General MIDI percussion channel

// A sounding note in absolute ticks from the start of the piece; track() turns these into the gaps
// between events that the file stores.
struct Note {
    int tick = 0;
    int length = 0;  // ticks
    int key = 0;
    int velocity = 0;
};

// One instrument and its track. The settings are sent to the channel, not to the track, so two
// parts of a piece need different channels or the later settings would apply to both.
struct Part {
    std::string name;
    int channel = 0;
    int program = 0;  // General MIDI, from 0
    int volume = 100;
    int pan = 64;
    int reverb = 40;
    int chorus = 0;
    std::vector<Note> notes;
};

// A chord and the span of steps it covers, from start up to but not including start + length. The
// generators expect at least three tones with the root first.
struct Chord {
    int root = 0;            // pitch class
    std::vector<int> tones;  // semitones above the root, the root first
    int start = 0;           // steps from the piece's start
    int length = 0;          // steps
};

// A whole theme. Its name serves as the base of both file names and as the title of the tempo
// track.
struct Piece {
    std::string name;
    int bpm = 120;
    int bars = 16;
    std::vector<Chord> chords;
    std::vector<Part> parts;

    // One bar is 16 * 120 = 1920 ticks, so a 16-bar piece ends at tick 30720.
    int end_tick() const { return bars * k_steps_per_bar * k_step; }
    // Adding half the divisor rounds to the nearest microsecond: 104 bpm gives 576923, from
    // 576923.08.
    int tempo() const { return (60'000'000 + bpm / 2) / bpm; }  // microseconds per quarter note
    // Works from the rounded tempo, not from bpm, so that the length agrees with the tempo stored
    // in the MIDI file: 428571 us * 32 bars * 4 beats is 54.86 s at 140 bpm.
    double seconds() const { return static_cast<double>(tempo()) * bars * 4 / 1'000'000.0; }
};

// Being [[noreturn]], it lets value-returning functions such as chord_at() end with a call to it.
[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what);
}

// The pieces are views into `text`, so the text must outlive them. Spaces around a piece are
// trimmed and empty pieces are dropped, which makes doubled spaces and a trailing separator
// harmless.
std::vector<std::string_view> split(std::string_view text, char by) {
    std::vector<std::string_view> out;
    std::size_t from = 0;
    while (from <= text.size()) {
        // find() gives npos after the last separator; capping it at the text's size makes the rest
        // the last piece, and `from` then moves past the end and stops the loop.
        const std::size_t at = std::min(text.find(by, from), text.size());
        std::string_view item = text.substr(from, at - from);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        // A bar left blank between two '|' vanishes here, so the callers' bar counts come up short
        // and they fail. A silent melody bar has to be written as "r:16".
        if (!item.empty()) out.push_back(item);
        from = at + 1;
    }
    return out;
}

/// A pitch class from a note letter and an optional '#' or 'b'; `used` gets the characters read.
int pitch_class(std::string_view name, std::size_t& used) {
    static const std::map<char, int> letters{{'c', 0}, {'d', 2}, {'e', 4}, {'f', 5},
                                             {'g', 7}, {'a', 9}, {'b', 11}};
    if (name.empty()) fail("empty note name");
    // Setting bit 0x20 turns an ASCII capital into its small letter, so chord names ("Am") and
    // melody names ("a5") share one table.
    const char letter = static_cast<char>(name[0] | 0x20);
    const auto it = letters.find(letter);
    if (it == letters.end()) fail("bad note name '" + std::string(name) + "'");
    int pc = it->second;
    used = 1;
    // A 'b' directly after the letter is read as a flat: "Bb" gives 10 with two characters used.
    // In "Bm7b5" the second character is 'm', so the later 'b' stays in the chord quality.
    if (name.size() > 1 && name[1] == '#')
        ++pc, ++used;
    else if (name.size() > 1 && name[1] == 'b')
        --pc, ++used;
    // Adding 12 before the remainder keeps a flattened C from going negative: -1 becomes 11.
    return (pc + 12) % 12;
}

/// "c4" is middle C (60); "f#5", "bb4".
int key_of(std::string_view name) {
    std::size_t used = 0;
    const int pc = pitch_class(name, used);
    const std::string_view octave = name.substr(used);
    // Exactly one digit from 0 to 8 may follow the pitch. The highest name, "b8", is key 119,
    // which stays within MIDI's limit of 127.
    if (octave.size() != 1 || octave[0] < '0' || octave[0] > '8')
        fail("bad octave in '" + std::string(name) + "'");
    // For "f#5" this is 12 * (5 + 1) + 6 = 78.
    return 12 * (octave[0] - '0' + 1) + pc;
}

/// "Am7", "Cmaj7", "G7", "Bm7b5", "Dsus4", "B": the tones above the root.
std::vector<int> chord_tones(std::string_view quality, std::string_view whole) {
    // Each quality lists the root, then the third (or fourth), then the fifth, and a seventh if it
    // has one. bass() picks tones by these positions, so a new entry must keep the order and have
    // at least three tones.
    static const std::map<std::string_view, std::vector<int>> qualities{
        {"", {0, 4, 7}},         {"m", {0, 3, 7}},        {"7", {0, 4, 7, 10}}, {"m7", {0, 3, 7, 10}},
        {"maj7", {0, 4, 7, 11}}, {"m7b5", {0, 3, 6, 10}}, {"sus4", {0, 5, 7}}};
    const auto it = qualities.find(quality);
    // `whole` is passed along for this message alone, so that it shows the chord as it was
    // written.
    if (it == qualities.end()) fail("unknown chord '" + std::string(whole) + "'");
    return it->second;
}

/// Chords by bar, "C | Am | F G | ...": a bar with two chords gives each half.
std::vector<Chord> chords_of(std::string_view text, int bars) {
    std::vector<Chord> out;
    const std::vector<std::string_view> by_bar = split(text, '|');
    if (static_cast<int>(by_bar.size()) != bars)
        fail("chords for " + std::to_string(by_bar.size()) + " bars, not " + std::to_string(bars));
    for (std::size_t bar = 0; bar < by_bar.size(); ++bar) {
        const std::vector<std::string_view> names = split(by_bar[bar], ' ');
        // split() drops empty items, so there is at least one name to divide by. The number of
        // chords should divide 16: three would get 5 steps each and leave the bar's last step
        // without a chord, which chord_at() reports if a part plays there.
        const int each = k_steps_per_bar / static_cast<int>(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::size_t used = 0;
            Chord c;
            c.root = pitch_class(names[i], used);
            c.tones = chord_tones(names[i].substr(used), names[i]);
            // In MenuTheme2, bar 13 counted from 0 is "Bm7b5 E7": the chords start at steps 208
            // and 216 and last 8 steps each.
            c.start = static_cast<int>(bar) * k_steps_per_bar + static_cast<int>(i) * each;
            c.length = each;
            out.push_back(c);
        }
    }
    return out;
}

// Searches from the front, which is cheap for a few dozen chords. The reference points into
// piece.chords and holds as long as that vector is left unchanged.
const Chord& chord_at(const Piece& piece, int step) {
    for (const Chord& c : piece.chords)
        if (step >= c.start && step < c.start + c.length) return c;
    fail("no chord at step " + std::to_string(step));
}

/// The chord's tones from `low` upwards, each in the first octave at or above it (a close voicing).
std::vector<int> voicing(const Chord& chord, int low) {
    // Each tone is raised by itself, so the chord may come out inverted. Am from 52 gives 57, 60
    // and 52, sorted to 52, 57, 60 with its fifth at the bottom.
    std::vector<int> keys;
    for (int t : chord.tones) {
        int k = chord.root + t;
        while (k < low) k += 12;
        keys.push_back(k);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

/// A small, fixed variation of loudness so repeated notes do not sound stamped out.
int humanise(int velocity, int tick, int key) {
    // The offset depends on tick and key alone, with no random generator, so that repeated runs
    // give the same bytes and --check can compare them. The arithmetic is unsigned because its
    // overflow then wraps in a defined way.
    const std::uint32_t h =
        static_cast<std::uint32_t>(tick) * 2654435761u ^ static_cast<std::uint32_t>(key) * 40503u;
    // The remainder 0..6 minus 3 shifts the velocity by at most 3 either way. The lower limit is 1
    // because a MIDI note-on with velocity 0 counts as a note-off.
    return std::clamp(velocity + static_cast<int>((h >> 13) % 7) - 3, 1, 127);
}

// Places a note by steps and ends it `gap` ticks early, so that a repeated key is released before
// it is struck again. With the default gap of 15, a sixteenth sounds for 105 of its 120 ticks. The
// end of the piece is not checked here but in midi_file().
void add(Part& part, int step, int steps, int key, int velocity, int gap = k_step / 8) {
    const int tick = step * k_step;
    part.notes.push_back({tick, std::max(1, steps * k_step - gap), key, humanise(velocity, tick, key)});
}

/// The melody, note by note: "e5:4 g5:2 r:2 | ..." (durations in sixteenths; each bar must fill 16).
void melody(Part& part, const Piece& piece, std::string_view text, int velocity) {
    const std::vector<std::string_view> bars = split(text, '|');
    if (static_cast<int>(bars.size()) != piece.bars)
        fail(piece.name + ": melody has " + std::to_string(bars.size()) + " bars, not " +
             std::to_string(piece.bars));
    for (std::size_t bar = 0; bar < bars.size(); ++bar) {
        // Each token moves `step` on by its length. "e5:4 g5:4 c6:6 b5:2" places notes at steps 0,
        // 4, 8 and 14 of the bar and arrives at 16.
        int step = static_cast<int>(bar) * k_steps_per_bar;
        const int bar_end = step + k_steps_per_bar;
        for (std::string_view token : split(bars[bar], ' ')) {
            const std::size_t colon = token.find(':');
            if (colon == std::string_view::npos)
                fail(piece.name + ": '" + std::string(token) + "' has no length");
            // Text that is not a number makes stoi() throw a standard exception, which main()
            // reports like the errors from fail().
            const int steps = std::stoi(std::string(token.substr(colon + 1)));
            const std::string_view name = token.substr(0, colon);
            // A rest adds no note but still takes up its steps. Notes that begin on a quarter beat
            // are 6 louder.
            if (name != "r") add(part, step, steps, key_of(name), velocity + (step % 4 == 0 ? 6 : 0));
            step += steps;
        }
        // Without this check, one wrong duration would shift the melody against the chords without
        // any sign. A bar that sums to 14 is reported as lasting 14 sixteenths.
        if (step != bar_end)
            fail(piece.name + ": melody bar " + std::to_string(bar + 1) + " lasts " +
                 std::to_string(step - bar_end + k_steps_per_bar) + " sixteenths");
    }
}

/// Held chords; a chord that repeats is held on rather than struck again.
void pad(Part& part, const Piece& piece, int low, int velocity, int first_bar = 0, int last_bar = -1) {
    // The default of -1 stands for the piece's last bar, which a default argument cannot read from
    // `piece`.
    if (last_bar < 0) last_bar = piece.bars - 1;
    for (std::size_t i = 0; i < piece.chords.size(); ++i) {
        const Chord& c = piece.chords[i];
        const int bar = c.start / k_steps_per_bar;
        if (bar < first_bar || bar > last_bar) continue;
        // The previous chord counts only if it lies within the requested bars. Otherwise a pad
        // starting in the middle of a repeated chord would skip it, though nothing had struck it.
        const bool same_as_before = i > 0 && piece.chords[i - 1].root == c.root &&
                                    piece.chords[i - 1].tones == c.tones &&
                                    piece.chords[i - 1].start / k_steps_per_bar >= first_bar;
        if (same_as_before) continue;
        int length = c.length;
        // Gathers the repeats that the test above will skip when their turn comes. In RaceTheme1
        // bars 18 and 19 are both Em, so bar 18 gets one chord of 32 steps and bar 19 adds
        // nothing.
        for (std::size_t j = i + 1; j < piece.chords.size(); ++j) {
            const Chord& next = piece.chords[j];
            if (next.root != c.root || next.tones != c.tones || next.start / k_steps_per_bar > last_bar)
                break;
            length += next.length;
        }
        // With no gap, one chord runs right up to the next. A key shared by both ends and starts
        // on the same tick, which works because track() puts note-offs before note-ons.
        for (int k : voicing(c, low)) add(part, c.start, length, k, velocity, 0);
    }
}

// One entry of a one-bar rhythm. bass() reads all three fields, while stabs() takes its keys from
// the chord and ignores the degree.
struct Hit {
    int at = 0;  // step within the bar
    int steps = 1;
    char degree =
        'R';  // bass lines: R root, 3 third, 5 fifth, 7 seventh, 8 octave, A the next root's lower neighbour
};

/// Eight eighth notes, one degree each ("RRRRRR8A": six roots, the octave, the approach).
std::vector<Hit> eighths(std::string_view degrees) {
    std::vector<Hit> hits;
    // Character i lands on step 2 * i, so eight characters fill the bar and a ninth would run into
    // the next one.
    for (std::size_t i = 0; i < degrees.size(); ++i) hits.push_back({static_cast<int>(2 * i), 2, degrees[i]});
    return hits;
}

/// The chord struck on each hit of a one-bar rhythm, in bars first_bar..last_bar.
void stabs(Part& part, const Piece& piece, const std::vector<Hit>& rhythm, int low, int velocity,
           int first_bar, int last_bar, bool power = false) {
    for (int bar = first_bar; bar <= last_bar; ++bar)
        for (const Hit& h : rhythm) {
            const int step = bar * k_steps_per_bar + h.at;
            // The chord is looked up for each hit, so a bar with two chords changes harmony
            // halfway. In bar 6 of MenuTheme1, "F G", the hits at 0 and 6 strike F and the one at
            // 12 strikes G.
            const Chord& c = chord_at(piece, step);
            std::vector<int> keys = voicing(c, low);
            if (power) keys = {keys[0], keys[0] + 7, keys[0] + 12};  // root, fifth, octave
            // Hits on the first and third beats, steps 0 and 8, are 8 louder.
            for (int k : keys) add(part, step, h.steps, k, velocity + (h.at % 8 == 0 ? 8 : 0));
        }
}

/// A bass line: each hit plays a degree of the chord sounding there, from the octave at or above `low`.
void bass(Part& part, const Piece& piece, const std::vector<Hit>& rhythm, int low, int velocity) {
    for (int bar = 0; bar < piece.bars; ++bar)
        for (const Hit& h : rhythm) {
            const int step = bar * k_steps_per_bar + h.at;
            const Chord& c = chord_at(piece, step);
            int root = c.root;
            while (root < low) root += 12;
            int key = root;
            // An 'R', like a letter not listed here, falls to the default and plays the root.
            // Indices 1 and 2 exist because each quality in chord_tones() has at least three
            // tones.
            switch (h.degree) {
                case '3':
                    key = root + c.tones[1];
                    break;
                case '5':
                    key = root + c.tones[2];
                    break;
                case '7':
                    // A triad has no seventh, so it plays the octave instead.
                    key = root + (c.tones.size() > 3 ? c.tones[3] : 12);
                    break;
                case '8':
                    key = root + 12;
                    break;
                case 'A': {
                    // Looks at the chord sounding when this hit ends. The remainder wraps the last
                    // bar round to the first chord, so the line leads back into the loop: at step
                    // 254 of MenuTheme1's 256, (254 + 2) % 256 is 0, the opening C.
                    const Chord& next = chord_at(piece, (step + h.steps) % (piece.bars * k_steps_per_bar));
                    int target = next.root;
                    while (target < low) target += 12;
                    // One semitone under the next root, and so possibly one below `low`. From C to
                    // Am with low = 36, the target is 45 and the approach plays 44.
                    key = target - 1;
                    break;
                }
                default:
                    break;
            }
            add(part, step, h.steps, key, velocity + (h.at == 0 ? 8 : 0));
        }
}

/// Sixteenths running through the chord's voicing in `order` (indices into it; 3 is the root an octave up).
void arpeggio(Part& part, const Piece& piece, const std::vector<int>& order, int low, int velocity,
              int first_bar, int last_bar) {
    for (int step = first_bar * k_steps_per_bar; step < (last_bar + 1) * k_steps_per_bar; ++step) {
        std::vector<int> keys = voicing(chord_at(piece, step), low);
        // Cuts a four-note chord to its three lowest keys, so that index 3 is the key appended
        // next, an octave above the lowest. `order` may therefore hold only 0 to 3.
        keys.resize(3);
        keys.push_back(keys[0] + 12);
        // The pattern is indexed by the step within the piece and does not restart at a bar line.
        // With six entries, bar 1 begins at step 16, and 16 % 6 = 4, so it enters on the fifth
        // entry.
        const int k = keys[static_cast<std::size_t>(order[static_cast<std::size_t>(step) % order.size()])];
        add(part, step, 1, k, velocity + (step % 4 == 0 ? 10 : 0));
    }
}

// One drum's rhythm over a bar. On the percussion channel the key selects the instrument rather
// than a pitch.
struct DrumLine {
    int key = 36;
    std::string pattern;  // 16 steps: 'x' accented, 'o' plain, '.' rest
    int velocity = 90;
};

/// A drum groove for bars first_bar..last_bar; `fills` replace the groove on the bars they name.
void drums(Part& part, const std::vector<DrumLine>& groove, int first_bar, int last_bar,
           const std::map<int, std::vector<DrumLine>>& fills = {}) {
    for (int bar = first_bar; bar <= last_bar; ++bar) {
        const auto fill = fills.find(bar);
        // A fill replaces the whole groove for its bar, so a drum it leaves out is silent there.
        // Bars count from 0: fill 7 is played in the eighth bar.
        const std::vector<DrumLine>& lines = fill != fills.end() ? fill->second : groove;
        for (const DrumLine& line : lines) {
            // The length is checked before indexing, because the loop below reads 16 characters
            // whatever the pattern's size.
            if (line.pattern.size() != static_cast<std::size_t>(k_steps_per_bar))
                fail("drum pattern '" + line.pattern + "'");
            for (int s = 0; s < k_steps_per_bar; ++s) {
                const char c = line.pattern[static_cast<std::size_t>(s)];
                if (c == '.') continue;
                add(part, bar * k_steps_per_bar + s, 1, line.key,
                    c == 'x' ? line.velocity + 18 : line.velocity);
            }
        }
    }
}

// Key 49 is the General MIDI crash cymbal, struck on the first step of each named bar, counted
// from 0.
void crash(Part& part, const std::vector<int>& bars, int velocity) {
    for (int bar : bars) add(part, bar * k_steps_per_bar, 4, 49, velocity);
}

// Drum keys (General MIDI).
constexpr int kick = 36, stick = 37, snare = 38, clap = 39, closed_hat = 42, pedal_hat = 44, open_hat = 46,
              low_tom = 45, mid_tom = 47, high_tom = 50, ride = 51;

// Returns a part without notes; the generators append to it afterwards, so several calls can build
// up one part.
Part part(std::string name, int channel, int program, int volume, int pan, int reverb, int chorus = 0) {
    Part p;
    p.name = std::move(name);
    p.channel = channel;
    p.program = program;
    p.volume = volume;
    p.pan = pan;
    p.reverb = reverb;
    p.chorus = chorus;
    return p;
}

/// Main menu: an easy-going tune in C major on vibraphone over electric piano and a warm pad.
Piece menu_theme_1() {
    Piece p{"MenuTheme1", 96, 16, {}, {}};
    // The chords must be in place before the accompanying parts are made, as those read them from
    // `p`.
    p.chords = chords_of("C | Am | F | G | C | Em | F G | C | Am | F | C | G | Am | F | Dm7 | G7", p.bars);
    Part lead = part("Vibraphone", 0, 11, 96, 76, 60);
    melody(lead, p,
           "e5:4 g5:4 c6:6 b5:2 | a5:8 g5:4 e5:4 | f5:4 a5:4 c6:4 a5:4 | g5:12 r:4 |"
           "e5:4 g5:4 c6:4 d6:4 | e6:6 d6:2 b5:8 | a5:4 c6:4 b5:4 d6:4 | c6:12 r:4 |"
           "c6:4 b5:2 a5:2 e5:8 | f5:4 a5:4 c6:8 | g5:4 e5:4 c5:4 e5:4 | d5:8 g5:4 b5:4 |"
           "c6:4 b5:2 a5:2 e6:8 | d6:4 c6:4 a5:8 | f5:4 a5:4 c6:4 d6:4 | b5:8 d6:4 f5:2 g5:2",
           84);
    Part keys = part("Electric piano", 1, 4, 78, 48, 50);
    stabs(keys, p, {{0, 6}, {6, 4}, {12, 4}}, 52, 60, 0, p.bars - 1);
    Part warm = part("Warm pad", 2, 89, 64, 64, 80);
    pad(warm, p, 55, 52);
    Part low = part("Bass", 3, 33, 96, 64, 20);
    // The hits fill the 16 steps, and the 'A' comes last so that it leads into the next bar's
    // root.
    bass(low, p, {{0, 6, 'R'}, {6, 2, '5'}, {8, 4, 'R'}, {12, 2, '8'}, {14, 2, 'A'}}, 36, 88);
    Part kit = part("Drums", k_drums, 0, 80, 64, 40);
    const std::vector<DrumLine> groove{{kick, "x.......o.o.....", 84},
                                       {stick, "....o.......o...", 70},
                                       {closed_hat, "o.o.o.o.o.o.o.o.", 52}};
    const std::vector<DrumLine> fill{{kick, "x.......o.......", 84},
                                     {stick, "....o...o...o.oo", 70},
                                     {closed_hat, "o.o.o.o.o.o.....", 52}};
    drums(kit, groove, 0, p.bars - 1, {{7, fill}, {15, fill}});
    // The parts are copied here, so notes added to the locals afterwards would not reach the
    // piece. The order in the list is the order of the tracks.
    p.parts = {lead, keys, warm, low, kit};
    return p;
}

/// Garage: a relaxed jazzy tune in A minor, alto saxophone over clean guitar, strings and a walking bass.
Piece menu_theme_2() {
    Piece p{"MenuTheme2", 104, 16, {}, {}};
    p.chords = chords_of(
        "Am7 | Dm7 | G7 | Cmaj7 | Fmaj7 | Dm7 | E7 | E7 | Am7 | Dm7 | G7 | Cmaj7 | Fmaj7 |"
        " Bm7b5 E7 | Am7 | E7",
        p.bars);
    Part lead = part("Alto sax", 0, 65, 88, 72, 50);
    melody(lead, p,
           "e5:3 g5:3 a5:2 c6:4 b5:2 a5:2 | f5:6 e5:2 d5:4 c5:4 | b4:2 d5:2 f5:2 a5:4 g5:6 | e5:12 r:4 |"
           "a5:3 c6:3 e6:2 d6:4 c6:4 | a5:6 f5:2 d5:8 | g#5:4 b5:4 d6:4 b5:4 | g#5:8 r:4 e5:2 g#5:2 |"
           "a5:3 c6:3 e6:2 d6:2 c6:2 b5:4 | c6:6 a5:2 f5:8 | g5:2 a5:2 b5:2 d6:4 f6:2 e6:4 | e6:8 d6:4 b5:4 |"
           "c6:4 a5:4 f5:4 e5:4 | d5:4 f5:4 e5:4 g#5:4 | a5:12 r:4 | b4:4 d5:4 e5:4 g#5:4",
           86);
    Part guitar = part("Clean guitar", 1, 27, 76, 40, 45);
    // These hits fall between the beats, at steps 2, 6, 10 and 14, so none gets the accent that
    // stabs() gives steps 0 and 8.
    stabs(guitar, p, {{2, 2}, {6, 2}, {10, 2}, {14, 2}}, 55, 66, 0, p.bars - 1);
    Part strings = part("Strings", 2, 48, 66, 88, 70);
    pad(strings, p, 57, 48);
    Part low = part("Bass", 3, 33, 98, 64, 20);
    // Four quarter notes a bar. Over Am7 going to Dm7 they are 33, 36, 40 and 37, one semitone
    // below the D at 38 that opens the next bar.
    bass(low, p, {{0, 4, 'R'}, {4, 4, '3'}, {8, 4, '5'}, {12, 4, 'A'}}, 33, 90);
    Part kit = part("Drums", k_drums, 0, 76, 64, 45);
    const std::vector<DrumLine> groove{{kick, "x......o..o.....", 80},
                                       {snare, "....o.......o...", 58},
                                       {ride, "o..oo..oo..oo..o", 56},
                                       {pedal_hat, "....o.......o...", 50}};
    std::vector<DrumLine> fill = groove;
    // Index 1 is the snare line of the copied groove, so changing the order of the lines above
    // would replace another drum.
    fill[1] = {snare, "....o.......o.oo", 62};
    drums(kit, groove, 0, p.bars - 1, {{7, fill}, {15, fill}});
    p.parts = {lead, guitar, strings, low, kit};
    return p;
}

/// Races: driving rock in E minor, square lead over distorted power chords, picked bass and a rock beat.
Piece race_theme_1() {
    Piece p{"RaceTheme1", 140, 32, {}, {}};
    p.chords = chords_of(
        "Em | C | G | D | Em | C | G | D | Am | C | Em | D | Am | C | B | B |"
        " C | D | Em | Em | C | D | G | B | Em | C | G | D | Em | C | D | B7",
        p.bars);
    Part lead = part("Square lead", 0, 80, 84, 70, 40, 20);
    melody(lead, p,
           "r:16 | r:16 | r:16 | r:16 |"
           "e5:2 e5:2 g5:2 e5:2 a5:2 g5:2 e5:2 d5:2 | e5:2 e5:2 g5:2 e5:2 b5:4 a5:4 |"
           "d5:2 d5:2 g5:2 d5:2 a5:2 g5:2 d5:2 b4:2 | d5:4 f#5:4 a5:8 |"
           "c6:6 b5:2 a5:4 e5:4 | g5:6 a5:2 g5:4 e5:4 | b5:6 a5:2 g5:4 f#5:2 e5:2 | f#5:8 d5:4 a4:4 |"
           "c6:6 b5:2 a5:4 c6:4 | e6:6 d6:2 c6:4 g5:4 | f#5:4 a5:4 b5:4 d#6:4 | f#6:12 r:4 |"
           "e6:4 e6:2 d6:2 e6:4 g6:4 | f#6:6 e6:2 d6:8 | e6:4 b5:4 g5:4 b5:4 | e6:12 r:4 |"
           "e6:4 e6:2 d6:2 e6:4 g6:4 | a6:6 g6:2 f#6:8 | g6:4 f#6:4 e6:4 d6:4 | d#6:8 f#6:8 |"
           "b5:4 g5:4 e5:4 g5:4 | c6:4 g5:4 e5:4 g5:4 | d6:4 b5:4 g5:4 b5:4 | a5:8 f#5:8 |"
           "e5:2 e5:2 g5:2 e5:2 a5:2 g5:2 e5:2 d5:2 | e5:2 e5:2 g5:2 e5:2 b5:4 a5:4 |"
           "a5:4 f#5:4 d5:4 f#5:4 | d#5:4 f#5:4 a5:4 b5:4",
           92);
    Part guitar = part("Distortion guitar", 1, 30, 80, 44, 30);
    // The three calls cover bars 0-15, 16-23 and 24-31 without overlap: steady eighths around a
    // middle section of longer chords. stabs() uses the string only for its number of hits.
    stabs(guitar, p, eighths("RRRRRRRR"), 40, 78, 0, 15, true);
    stabs(guitar, p, {{0, 8}, {8, 6}, {14, 2}}, 40, 82, 16, 23, true);
    stabs(guitar, p, eighths("RRRRRRRR"), 40, 78, 24, 31, true);
    Part strings = part("Synth strings", 2, 50, 70, 84, 70);
    // Limited to the middle section, where the guitar holds longer chords.
    pad(strings, p, 59, 58, 16, 23);
    Part low = part("Bass", 3, 34, 100, 64, 20);
    bass(low, p, eighths("RRRRRR8A"), 28, 92);
    Part kit = part("Drums", k_drums, 0, 90, 64, 35);
    const std::vector<DrumLine> groove{{kick, "x.....x.x.....x.", 92},
                                       {snare, "....x.......x...", 92},
                                       {closed_hat, "o.o.o.o.o.o.o.o.", 64}};
    const std::vector<DrumLine> fill{{kick, "x.....x.x.......", 92},
                                     {snare, "....x.......xxxx", 88},
                                     {closed_hat, "o.o.o.o.o.o.....", 64}};
    // Three toms step down through keys 50, 47 and 45 on the last three sixteenths, leading back
    // to the crash in bar 0 when the piece loops.
    const std::vector<DrumLine> turnaround{{kick, "x.....x.x.......", 92},
                                           {snare, "....x.......x...", 92},
                                           {high_tom, ".............x..", 90},
                                           {mid_tom, "..............x.", 90},
                                           {low_tom, "...............x", 92}};
    // The fills close each group of eight bars, and the crashes below open the next one.
    drums(kit, groove, 0, p.bars - 1, {{7, fill}, {15, fill}, {23, fill}, {31, turnaround}});
    crash(kit, {0, 8, 16, 24}, 96);
    p.parts = {lead, guitar, strings, low, kit};
    return p;
}

/// Races: a synth chase in D minor, saw lead and a running square arpeggio over a pulsing bass.
Piece race_theme_2() {
    Piece p{"RaceTheme2", 150, 32, {}, {}};
    p.chords = chords_of(
        "Dm | Bb | F | C | Dm | Bb | F | C | Gm | Bb | Dm | C | Gm | Bb | A | A |"
        " Bb | C | Dm | Dm | Bb | C | A | A | Dm | Bb | F | C | Gm | Bb | Gm A | A",
        p.bars);
    Part lead = part("Saw lead", 0, 81, 80, 72, 50, 30);
    melody(lead, p,
           "r:16 | r:16 | r:16 | r:16 |"
           "a5:4 d6:4 f6:4 e6:4 | d6:8 bb5:4 f5:4 | a5:4 c6:4 f6:4 e6:4 | e6:8 g6:4 e6:4 |"
           "d6:6 bb5:2 g5:8 | f5:4 bb5:4 d6:4 f6:4 | e6:6 f6:2 d6:8 | c6:4 e6:4 g6:4 e6:4 |"
           "d6:6 bb5:2 g5:4 bb5:4 | d6:6 f6:2 bb6:8 | a6:4 g6:4 e6:4 c#6:4 | e6:12 r:4 |"
           "f6:4 f6:2 f6:2 g6:4 f6:4 | e6:6 d6:2 c6:8 | d6:4 f6:4 a6:4 f6:4 | d6:12 r:4 |"
           "f6:4 f6:2 f6:2 g6:4 a6:4 | bb6:6 a6:2 g6:8 | a6:4 e6:4 c#6:4 e6:4 | a6:12 r:4 |"
           "a5:2 d6:2 f6:2 d6:2 a5:2 d6:2 f6:2 a6:2 | bb5:2 d6:2 f6:2 d6:2 bb5:2 d6:2 f6:2 bb6:2 |"
           "a5:2 c6:2 f6:2 c6:2 a5:2 c6:2 f6:2 a6:2 | g5:2 c6:2 e6:2 c6:2 g5:2 c6:2 e6:2 g6:2 |"
           "g6:8 f6:4 d6:4 | f6:8 d6:4 bb5:4 | bb5:4 a5:4 c#6:4 e6:4 | a5:12 r:4",
           90);
    Part arp = part("Square arpeggio", 1, 80, 58, 40, 55, 20);
    arpeggio(arp, p, {0, 1, 2, 3, 2, 1}, 62, 60, 0, 7);
    // The arpeggio rests in bars 8-15 and returns a little softer, at 56 instead of 60.
    arpeggio(arp, p, {0, 1, 2, 3, 2, 1}, 62, 56, 16, 31);
    Part strings = part("Synth strings", 2, 50, 70, 88, 75);
    pad(strings, p, 53, 56);
    Part low = part("Synth bass", 3, 39, 100, 64, 15);
    bass(low, p, eighths("R8R8R8R8"), 26, 94);
    Part kit = part("Drums", k_drums, 0, 88, 64, 40);
    const std::vector<DrumLine> groove{
        {kick, "x...x...x...x...", 96}, {clap, "....x.......x...", 84}, {closed_hat, "oooooooooooooooo", 50}};
    std::vector<DrumLine> lifted = groove;
    lifted.push_back({open_hat, "..o...o...o...o.", 62});
    std::vector<DrumLine> fill = groove;
    // Index 1 is the clap line, so the fill has a snare in its place. It is copied from `groove`,
    // not from `lifted`, so bars 23 and 31 also drop the open hat.
    fill[1] = {snare, "....x...x.x.xxxx", 86};
    drums(kit, groove, 0, 15, {{7, fill}, {15, fill}});
    drums(kit, lifted, 16, 31, {{23, fill}, {31, fill}});
    crash(kit, {0, 8, 16, 24}, 92);
    p.parts = {lead, arp, strings, low, kit};
    return p;
}

// ---------------------------------------------------------------------------------------------------
// Standard MIDI file, format 1: a tempo track, then one track per part.

void put_be(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    // Writes the highest byte first, as MIDI files require: 480 in two bytes is 01 E0. Bits above
    // the requested width are dropped.
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFFu));
}

// Writes a MIDI variable-length number: seven bits per byte, high group first, with bit 7 set on
// each byte but the last. 480 splits into 3 and 0x60 and is written 83 60.
void put_vlq(std::vector<std::uint8_t>& out, std::uint32_t value) {
    // Five groups of seven bits hold 35 bits, enough for a 32-bit value.
    std::uint8_t bytes[5];
    int n = 0;
    // The loop runs at least once, so that 0 still yields the one byte that a delta time of zero
    // needs.
    do {
        bytes[n++] = static_cast<std::uint8_t>(value & 0x7Fu);
        value >>= 7;
    } while (value != 0);
    while (n > 0) {
        --n;
        out.push_back(static_cast<std::uint8_t>(bytes[n] | (n > 0 ? 0x80u : 0u)));
    }
}

// A MIDI message at an absolute tick, without its delta time; track() works that out once the
// order is known.
struct Event {
    int tick = 0;
    int order = 0;  // at one tick: set-up first, then note-offs, then note-ons
    std::vector<std::uint8_t> bytes;
};

void put_meta(std::vector<Event>& events, int tick, std::uint8_t type,
              const std::vector<std::uint8_t>& data) {
    // A meta event is FF, its type, the data's length as a variable-length number, then the data.
    // Order 0 puts it ahead of notes on the same tick.
    Event e{tick, 0, {0xFF, type}};
    put_vlq(e.bytes, static_cast<std::uint32_t>(data.size()));
    e.bytes.insert(e.bytes.end(), data.begin(), data.end());
    events.push_back(std::move(e));
}

void put_name(std::vector<Event>& events, const std::string& name) {
    put_meta(events, 0, 0x03, std::vector<std::uint8_t>(name.begin(), name.end()));
}

// Takes the events by value because it sorts them. The callers may add them in whatever order
// suits, with each note-off right after its note-on.
std::vector<std::uint8_t> track(std::vector<Event> events, int end_tick) {
    // A stable sort keeps events with equal tick and order as they were added, so the track name
    // stays ahead of the other set-up. Placing note-offs before note-ons keeps a release from
    // cutting off the same key struck on that tick.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    std::vector<std::uint8_t> body;
    int now = 0;
    for (const Event& e : events) {
        if (e.tick > end_tick) fail("an event after the end");
        // Sorted ticks never go backwards, so the difference cannot be negative before the cast to
        // unsigned.
        put_vlq(body, static_cast<std::uint32_t>(e.tick - now));
        now = e.tick;
        body.insert(body.end(), e.bytes.begin(), e.bytes.end());
    }
    // The end-of-track event waits until end_tick, so a part that falls silent early still lasts
    // as long as the others.
    put_vlq(body, static_cast<std::uint32_t>(end_tick - now));
    body.insert(body.end(), {0xFF, 0x2F, 0x00});
    std::vector<std::uint8_t> out{'M', 'T', 'r', 'k'};
    // The chunk's header gives the body's size, which is why the body is built first.
    put_be(out, static_cast<std::uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<std::uint8_t> midi_file(const Piece& piece) {
    std::vector<std::uint8_t> out{'M', 'T', 'h', 'd'};
    put_be(out, 6, 4);
    put_be(out, 1, 2);  // format 1
    // The tempo track counts as one more besides the parts.
    put_be(out, static_cast<std::uint32_t>(piece.parts.size() + 1), 2);
    put_be(out, k_ticks_per_quarter, 2);

    std::vector<Event> tempo;
    put_name(tempo, piece.name);
    // The denominator is stored as a power of two, so 2 means quarter notes.
    put_meta(tempo, 0, 0x58, {4, 2, 24, 8});  // 4/4
    const auto us = static_cast<std::uint32_t>(piece.tempo());
    // The tempo takes three bytes, high byte first: 96 bpm is 625000 us, or 09 89 68.
    put_meta(tempo, 0, 0x51,
             {static_cast<std::uint8_t>(us >> 16), static_cast<std::uint8_t>(us >> 8),
              static_cast<std::uint8_t>(us)});
    const std::vector<std::uint8_t> first = track(tempo, piece.end_tick());
    out.insert(out.end(), first.begin(), first.end());

    for (const Part& part : piece.parts) {
        const auto ch = static_cast<std::uint8_t>(part.channel);
        std::vector<Event> events;
        put_name(events, part.name);
        auto control = [&](std::uint8_t number, int value) {
            // The channel fills the low four bits of the status byte and so must lie within 0..15;
            // a larger number would change the kind of message.
            events.push_back(
                {0, 0, {static_cast<std::uint8_t>(0xB0 | ch), number, static_cast<std::uint8_t>(value)}});
        };
        // Set on every pass of the loop, so each starts the same.
        events.push_back(
            {0, 0, {static_cast<std::uint8_t>(0xC0 | ch), static_cast<std::uint8_t>(part.program)}});
        control(7, part.volume);
        control(10, part.pan);
        control(91, part.reverb);
        control(93, part.chorus);
        for (const Note& n : part.notes) {
            // A note may end exactly on the last tick. track() would reject a later one too, but
            // without naming the piece and the part.
            if (n.tick + n.length > piece.end_tick())
                fail(piece.name + ": " + part.name + " plays past the end");
            const auto key = static_cast<std::uint8_t>(n.key);
            events.push_back(
                {n.tick,
                 2,
                 {static_cast<std::uint8_t>(0x90 | ch), key, static_cast<std::uint8_t>(n.velocity)}});
            // The note-off carries order 1 against the note-on's 2, which is what lets notes of
            // one key follow each other without a gap.
            events.push_back({n.tick + n.length, 1, {static_cast<std::uint8_t>(0x80 | ch), key, 0}});
        }
        const std::vector<std::uint8_t> t = track(std::move(events), piece.end_tick());
        out.insert(out.end(), t.begin(), t.end());
    }
    return out;
}

// The name goes into the JSON without escaping, so it must not contain quotes or backslashes. The
// length is rounded to hundredths: "40.00" for MenuTheme1.
std::string clip_file(const Piece& piece) {
    char length[32];
    std::snprintf(length, sizeof length, "%.2f", piece.seconds());
    return "{\"kind\": \"audio_clip\", \"file\": \"audio/" + piece.name + ".mid\", \"length\": " + length +
           "}\n";
}

// A file that cannot be opened reads as empty. The composed files are never empty, so --check
// counts a missing one as differing.
std::vector<std::uint8_t> read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::string_view(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: %s DIR | --check DIR\n", argv[0]);
        return 2;
    }
    // The directory is the last argument in both forms of the command.
    const std::filesystem::path dir = argv[argc - 1];
    try {
        // Composing finishes before the first write, so an error in the music leaves the directory
        // as it was. The map also fixes the order of the files by name.
        std::map<std::string, std::vector<std::uint8_t>> files;
        for (const Piece& piece : {menu_theme_1(), menu_theme_2(), race_theme_1(), race_theme_2()}) {
            files[piece.name + ".mid"] = midi_file(piece);
            const std::string clip = clip_file(piece);
            files[piece.name + ".json"] = std::vector<std::uint8_t>(clip.begin(), clip.end());
        }
        int differing = 0;
        for (const auto& [name, bytes] : files) {
            const std::filesystem::path path = dir / name;
            if (check) {
                // The check compares whole files and goes on after a difference, so one run
                // reports each file that is out of date.
                if (read(path) != bytes) {
                    std::fprintf(stderr, "%s is not what the composer writes (run: ramwave_compose %s)\n",
                                 path.string().c_str(), dir.string().c_str());
                    ++differing;
                }
                continue;
            }
            // Binary mode keeps line-ending translation from altering the bytes on platforms that
            // do it.
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            if (!out) {
                std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
                // Stops at the first failure; files earlier in name order have already been
                // replaced by then.
                return 1;
            }
        }
        return differing == 0 ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ramwave_compose: %s\n", error.what());
        return 1;
    }
}
