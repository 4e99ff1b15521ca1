// Reading scenario scripts: one command per line, parsed character by character (references hold
// names with characters that a plain tokenizer would split on).

#include <cctype>
#include <charconv>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "runtime/script/ast.h"
#include "runtime/script/text.h"

namespace rw::runtime::script {

namespace {

// Turns script text into a Script, one line at a time. parse_script cuts the source at newlines
// and gives each line to a new LineParser, whose parse() looks the first word up in k_commands and
// has parse_arguments read the rest by recursive descent: expressions, then terms, then references
// and functions. The set of kept variable names is the one state that passes between lines, so
// `$NAME` is accepted only once an earlier line has kept it. Type, field and key names are looked
// up while parsing, and the first failure throws ScriptError and ends the whole parse.
struct CommandName {
    std::string_view word;
    Command::Kind kind;
};

// Matched against the whole word, hyphens included, so the order of rows is free and `trigger`
// does not shadow `trigger-stay`. A new command needs a row here and a case in parse_arguments.
constexpr CommandName k_commands[] = {
    {"seed", Command::Kind::Seed},
    {"dt", Command::Kind::Dt},
    {"save-int", Command::Kind::SaveInt},
    {"save-float", Command::Kind::SaveFloat},
    {"erase", Command::Kind::Erase},
    {"patch", Command::Kind::Patch},
    {"load", Command::Kind::Load},
    {"frames", Command::Kind::Frames},
    {"seconds", Command::Kind::Seconds},
    {"call", Command::Kind::Call},
    {"let", Command::Kind::Let},
    {"click", Command::Kind::Click},
    {"set", Command::Kind::Set},
    {"spawn", Command::Kind::Spawn},
    {"contact", Command::Kind::Contact},
    {"trigger", Command::Kind::Trigger},
    {"trigger-stay", Command::Kind::TriggerStay},
    {"trigger-exit", Command::Kind::TriggerExit},
    {"move", Command::Kind::Move},
    {"turn", Command::Kind::Turn},
    {"key", Command::Kind::Key},
    {"expect", Command::Kind::Expect},
    {"until", Command::Kind::Until},
};

/// How a function takes its operand.
enum class Operand { None, Value, Text, Tag };

// The operand kind decides which branch of parse_function reads what follows the word.
struct FunctionName {
    std::string_view word;
    Function function;
    Operand operand;
};

// `save-int` and `save-float` are in k_commands as well. They do not clash, because commands are
// looked up only at the start of a line and functions only where a term is expected.
constexpr FunctionName k_functions[] = {
    {"active", Function::Active, Operand::Value},
    {"enabled", Function::Enabled, Operand::Value},
    {"interactable", Function::Interactable, Operand::Value},
    {"text", Function::Text, Operand::Value},
    {"fill", Function::Fill, Operand::Value},
    {"position", Function::Position, Operand::Value},
    {"len", Function::Len, Operand::Value},
    {"save-int", Function::SaveInt, Operand::Text},
    {"save-float", Function::SaveFloat, Operand::Text},
    {"has-save", Function::HasSave, Operand::Text},
    {"timescale", Function::Timescale, Operand::None},
    {"scene", Function::Scene, Operand::None},
    {"scene-index", Function::SceneIndex, Operand::None},
    {"count", Function::Count, Operand::Tag},
    {"log", Function::Log, Operand::None},
    {"log-count", Function::LogCount, Operand::Text},
    {"event", Function::Event, Operand::None},
    {"event-count", Function::EventCount, Operand::Text},
    {"shader-global", Function::ShaderGlobal, Operand::Text},
    {"overlay", Function::Overlay, Operand::None},
    {"overlay-count", Function::OverlayCount, Operand::Text},
    {"quit-requested", Function::QuitRequested, Operand::None},
    {"opened-link", Function::OpenedLink, Operand::None},
};

// Tried in this order as plain prefixes, so `<=` and `>=` must stay ahead of `<` and `>`. With `<`
// first, `a <= b` would match `<` and leave `= b` to be read as a value.
constexpr std::string_view k_comparisons[] = {"==", "!=", "<=", ">=", "<", ">"};

// The cast matters here and in the other character tests: the <cctype> functions are undefined for
// negative values, which a plain char can hold for bytes above 127.
bool is_identifier_start(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool is_identifier_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
// The hyphen lets `save-int` be read as one word. It also means that a minus directly after a
// function name joins that name: `timescale-1` is one unknown word, while `timescale - 1` is a
// subtraction.
bool is_word_char(char c) {
    return is_identifier_char(c) || c == '-';
}
// Counting '\r' as space lets scripts with CRLF line ends parse, since parse_script cuts at '\n'
// alone.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

/// Characters that end an object, tag or resource name written without quotes.
bool ends_name(char c) {
    // '+' and '-' are not separators, so `/Door-2` is one object name. Parentheses are missing
    // here because read_name has to balance them.
    return is_space(c) || c == '/' || c == '.' || c == '[' || c == ']' || c == ':' || c == '#' || c == '"' ||
           c == ',';
}

std::vector<std::string> command_words() {
    std::vector<std::string> words;
    for (const auto& c : k_commands) words.emplace_back(c.word);
    return words;
}

// With components_only the list leaves out the types read_type would refuse, so a suggestion does
// not lead straight to a second error.
std::vector<std::string> class_names(bool components_only) {
    std::vector<std::string> names;
    for (const ClassInfo* info : TypeRegistry::instance().classes())
        if (!components_only || info->kind == ClassKind::Component) names.push_back(info->name);
    return names;
}

/// Parses one line. `variables` holds the names kept by earlier lines and is updated by `let`, `->`
/// and `as`.
class LineParser {
public:
    LineParser(std::string_view text, int line, std::set<std::string>& variables)
        : m_text(text), m_line(line), m_variables(variables) {}

    /// The command on the line, or nothing for a blank or comment line.
    std::optional<Command> parse() {
        // Leading blanks go first so that at_end() sees an indented `#` as a comment.
        skip_space();
        if (at_end() || peek() == '#') return std::nullopt;
        const std::size_t start = m_pos;
        // Taken before read_word moves on, because messages show the whole token. For `foo.bar 1`
        // the word looked up is `foo`, but the message quotes `foo.bar`. A token such as `@Door`
        // gives an empty word and the "expected a command" message.
        const std::string token(rest_token());
        const std::string word = read_word();
        Command command;
        command.line = m_line;
        bool known = false;
        for (const auto& c : k_commands)
            if (c.word == word) command.kind = c.kind, known = true;
        if (!known)
            fail(word.empty() ? "expected a command, got '" + token + "'"
                              : "unknown command '" + token + "'" + suggestion(word, command_words()));
        parse_arguments(command);
        skip_space();
        // Each command reads just the arguments it knows, so surplus text is caught here for all
        // of them: `frames 10 20` stops at '20'.
        if (!at_end()) fail("unexpected '" + std::string(rest_token()) + "' after the command");
        // m_pos is now at the end of the line or at the comment's `#`, with blanks already
        // skipped, so those are trimmed again. `frames 10  # wait` keeps the text `frames 10`.
        std::size_t end = m_pos;
        while (end > start && is_space(m_text[end - 1])) --end;
        command.text = std::string(m_text.substr(start, end - start));
        return command;
    }

private:
    [[noreturn]] void fail(const std::string& message) const { throw ScriptError(m_line, message); }

    // ---- characters

    char peek(std::size_t ahead = 0) const {
        // Reading past the end gives '\0', so lookahead needs no bounds check of its own. A NUL in
        // the script looks the same, which is why code that must know it is at the end compares
        // m_pos with the size.
        return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0';
    }
    void skip_space() {
        while (m_pos < m_text.size() && is_space(m_text[m_pos])) ++m_pos;
    }
    /// The end of the line, or a comment: `#` where a new word would start. (`load #N` reads its `#`
    /// before asking; `@Type#N` and `tag:NAME#N` have theirs right after the name.)
    bool at_end() const {
        return m_pos >= m_text.size() ||
               (m_text[m_pos] == '#' && (m_pos == 0 || is_space(m_text[m_pos - 1])));
    }
    /// The next word as written, for messages.
    std::string_view rest_token() const {
        std::size_t end = m_pos;
        while (end < m_text.size() && !is_space(m_text[end])) ++end;
        return m_text.substr(m_pos, end - m_pos);
    }
    // May return an empty string without moving; the callers turn that into their own message.
    std::string read_word() {
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && is_word_char(m_text[m_pos])) ++m_pos;
        return std::string(m_text.substr(start, m_pos - start));
    }
    std::string read_identifier(const std::string& what) {
        if (!is_identifier_start(peek()))
            fail("expected " + what + ", got '" + std::string(rest_token()) + "'");
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && is_identifier_char(m_text[m_pos])) ++m_pos;
        return std::string(m_text.substr(start, m_pos - start));
    }
    // Skips blanks but does not demand any: `len[1, 2]` is accepted just like `len [1, 2]`. What
    // it enforces is that something other than a comment follows.
    void expect_space_then_more(const std::string& what) {
        skip_space();
        if (at_end()) fail("expected " + what);
    }

    // Call with m_pos on the opening quote; it returns with m_pos just past the closing one. A `#`
    // inside is ordinary text, as at_end() is not asked here. The text is a single line, so a
    // string cannot run on to the next; a line break is written `\n`.
    std::string read_string() {
        ++m_pos;  // opening quote
        std::string value;
        while (true) {
            if (m_pos >= m_text.size()) fail("unterminated string: expected a closing \"");
            const char c = m_text[m_pos++];
            if (c == '"') return value;
            if (c != '\\') {
                value += c;
                continue;
            }
            // A backslash at the very end of the line yields '\0' here and so ends in the
            // unknown-escape error.
            const char e = peek();
            ++m_pos;
            if (e == '"' || e == '\\')
                value += e;
            else if (e == 'n')
                value += '\n';
            else
                fail(std::string("unknown escape \\") + e + " in a string: expected \\\", \\\\ or \\n");
        }
    }

    /// An object, tag or resource name: quoted, or the characters up to the next separator (a `(` in
    /// the name lets the matching `)` in, as in "Jeep(Clone)").
    std::string read_name(const std::string& what, bool allow_slash = false) {
        if (peek() == '"') return read_string();
        const std::size_t start = m_pos;
        // Counts the parentheses opened inside the name. In `(active name:Jeep(Clone))` the name's
        // own `(` makes it 1, the first `)` brings it back to 0, and the second `)` ends the name
        // and is left for parse_term to close the group.
        int open = 0;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (ends_name(c) && !(allow_slash && c == '/')) break;
            if (c == '(') ++open;
            if (c == ')') {
                if (open == 0) break;
                --open;
            }
            ++m_pos;
        }
        // Applies to unquoted names only; a quoted name returned above may be empty.
        if (m_pos == start) fail("expected " + what + ", got '" + std::string(rest_token()) + "'");
        return std::string(m_text.substr(start, m_pos - start));
    }

    // Expects m_pos just after the `#`. Only digits are scanned, so a sign is refused, and a
    // number too large for int fails instead of wrapping. Counting starts at 0, so `@Door#1` is
    // the second one.
    int read_ordinal() {
        // After `#`.
        const std::size_t start = m_pos;
        while (std::isdigit(static_cast<unsigned char>(peek()))) ++m_pos;
        int value = 0;
        const auto [ptr, ec] = std::from_chars(m_text.data() + start, m_text.data() + m_pos, value);
        if (m_pos == start || ec != std::errc() || ptr != m_text.data() + m_pos)
            fail("expected a number after '#' (counting from 0)");
        return value;
    }

    // Returns the registry's own ClassInfo, and the parsed script keeps pointers to it, so the
    // registry entries must outlive the Script.
    const ClassInfo& read_type(bool components_only) {
        const std::string name = read_identifier("a type name");
        const ClassInfo* type = TypeRegistry::instance().find(name);
        if (type == nullptr)
            fail("unknown type '" + name + "'" + suggestion(name, class_names(components_only)));
        if (components_only && type->kind != ClassKind::Component)
            fail("'" + name + "' is not a component type");
        return *type;
    }

    // ---- references

    static bool starts_with(std::string_view text, std::size_t pos, std::string_view prefix) {
        return text.substr(pos, prefix.size()) == prefix;
    }

    // Decides by the first characters without moving. A `/` here always means a path, so the
    // language has no division. The prefixes include their colon: a bare `tag` is not a reference.
    bool at_reference() const {
        const char c = peek();
        if (c == '@' || c == '/' || c == '$') return true;
        for (std::string_view prefix : {"tag:", "name:", "resource:", "static:"})
            if (starts_with(m_text, m_pos, prefix)) return true;
        return false;
    }

    // Call only when at_reference() is true: the last branch takes `static:` for granted and skips
    // its seven characters unchecked. The root is read first, then parse_steps takes whatever is
    // attached to it.
    Reference parse_reference() {
        Reference ref;
        const std::size_t start = m_pos;
        if (peek() == '@') {
            ++m_pos;
            ref.root = Reference::Root::Type;
            // Component types only, whereas `static:` below takes a type of any kind.
            ref.type = &read_type(true);
            ref.name = ref.type->name;
            if (peek() == '#') ++m_pos, ref.ordinal = read_ordinal();
        } else if (peek() == '/') {
            ref.root = Reference::Root::Path;
            // Takes the whole run of `/Name` parts into one root name, so `/Root/Child.speed` has
            // the root `/Root/Child` and one step. A Child step can therefore not come first after
            // a path root, but it can follow a later step such as `:Door`.
            while (peek() == '/') {
                ++m_pos;
                ref.name += "/" + read_name("an object name after '/'");
            }
        } else if (peek() == '$') {
            ++m_pos;
            ref.root = Reference::Root::Variable;
            ref.name = read_identifier("a value name after '$'");
            // Checked while parsing, so a misspelt or too early `$NAME` stops the script before
            // any of it runs.
            if (!m_variables.contains(ref.name))
                fail("no value named $" + ref.name + " (keep one first with let, `-> NAME` or `as NAME`)");
        } else if (starts_with(m_text, m_pos, "tag:")) {
            // Each skip in these branches is the length of the prefix just matched: 4 for `tag:`,
            // 5 for `name:`, 9 for `resource:`.
            m_pos += 4;
            ref.root = Reference::Root::Tag;
            ref.name = read_name("a tag after 'tag:'");
            if (peek() == '#') ++m_pos, ref.ordinal = read_ordinal();
        } else if (starts_with(m_text, m_pos, "name:")) {
            m_pos += 5;
            ref.root = Reference::Root::Name;
            ref.name = read_name("an object name after 'name:'");
        } else if (starts_with(m_text, m_pos, "resource:")) {
            m_pos += 9;
            ref.root = Reference::Root::Resource;
            ref.name = read_name("a resource name after 'resource:'");
        } else {
            m_pos += 7;  // static:
            ref.root = Reference::Root::Static;
            ref.type = &read_type(false);
            ref.name = ref.type->name;
        }
        ref.root_text = clipped(m_text.substr(start, m_pos - start));
        parse_steps(ref);
        return ref;
    }

    // No blanks are skipped between steps, and the argument syntax depends on that. `contact /A /B
    // 3` has two objects because the space ends `/A`, and `call @Door.Set [1, 2]` passes a list
    // where `@Door.items[1]` indexes one.
    void parse_steps(Reference& ref) {
        while (true) {
            const std::size_t start = m_pos;
            Step step;
            const char c = peek();
            if (c == '.') {
                ++m_pos;
                step.kind = Step::Kind::Member;
                step.name = read_identifier("a field name after '.'");
            } else if (c == '[') {
                ++m_pos;
                step.kind = Step::Kind::Index;
                skip_space();
                // Goes back through parse_expression, so an index may itself be a sum or a
                // reference with its own indexes; parse_term counts the depth.
                step.index = parse_expression("an index");
                skip_space();
                if (peek() != ']') fail("expected ']' after the index");
                ++m_pos;
            } else if (c == '/') {
                ++m_pos;
                step.kind = Step::Kind::Child;
                step.name = read_name("a child name after '/'");
            } else if (c == ':') {
                ++m_pos;
                step.kind = Step::Kind::Component;
                step.type = &read_type(true);
                step.name = step.type->name;
                if (peek() == '#') ++m_pos, step.ordinal = read_ordinal();
            } else {
                break;
            }
            step.text = clipped(m_text.substr(start, m_pos - start));
            ref.steps.push_back(std::move(step));
        }
    }

    // ---- expressions

    /// A whole expression: terms joined by ` + ` and ` - `. A `-` right before a digit, after a space,
    /// starts a new (negative) value instead, so `call X.F 1 -2` passes two arguments.
    ExprPtr parse_expression(const std::string& what) {
        const std::size_t start = m_pos;
        // Becomes the result itself if no sign follows, so a lone term gets no Sum node around it.
        ExprPtr first = parse_term(what);
        // A chain of terms is one node with all of them, however long: evaluating it and freeing it go
        // term by term, not one nested call per term.
        ExprPtr sum;
        while (true) {
            const std::size_t before = m_pos;
            skip_space();
            const char c = peek();
            // Tells `$a -2`, which is two values, from `$a-2`, which is a subtraction. `$a - 2`
            // subtracts too, as the minus is followed by a space and not a digit, and so does `$a
            // -$b`.
            const bool spaced = m_pos > before;
            if (c != '+' && c != '-') {
                // Gives the blanks back, so the expression's text does not end in them and the
                // caller goes on from right behind the last term.
                m_pos = before;
                break;
            }
            if (c == '-' &&
                (peek(1) == '>' || (spaced && std::isdigit(static_cast<unsigned char>(peek(1)))))) {
                // Leaves the `-` unread: it belongs to the `->` of `call` or to the next value.
                m_pos = before;
                break;
            }
            ++m_pos;
            skip_space();
            // Made at the second term, with the first one moved in. From then on `signs` is one
            // shorter than `items`: `a + b - c` has three items and the signs `+-`.
            if (!sum) {
                sum = std::make_unique<Expr>();
                sum->kind = Expr::Kind::Sum;
                sum->items.push_back(std::move(first));
            }
            sum->signs += c;
            sum->items.push_back(parse_term("a value after '" + std::string(1, c) + "'"));
        }
        ExprPtr expr = sum ? std::move(sum) : std::move(first);
        // Runs from the first term to the end of the last, so for a sum this is the only place its
        // text is set.
        expr->text = clipped(m_text.substr(start, m_pos - start));
        return expr;
    }

    // Reads one operand with no `+` or `-` around it. The first character picks the branch, and
    // the order of the tests matters where prefixes overlap.
    ExprPtr parse_term(const std::string& what) {
        if (at_end()) fail("expected " + what);
        // Every nested expression comes through here: its depth bounds the parser's, the evaluator's and
        // the tree's own recursion.
        struct Level {
            int& depth;
            explicit Level(int& d) : depth(++d) {}
            ~Level() { --depth; }
        } level(m_depth);
        // The term being read is already counted, so depth 256 passes and 257 fails. `((1))`
        // reaches 3: two parentheses and the number. Terms side by side in a sum do not add up,
        // because Level gives its count back when each one returns.
        if (m_depth > k_max_expression_depth)
            fail("expression nested more than " + std::to_string(k_max_expression_depth) +
                 " deep (parentheses, lists, indexes and function operands)");
        const std::size_t start = m_pos;
        auto expr = std::make_unique<Expr>();
        const char c = peek();
        if (c == '(') {
            ++m_pos;
            skip_space();
            // The inner expression replaces the node made above, so parentheses leave no node of
            // their own; the text set at the end of parse_term then covers them as well.
            expr = parse_expression("a value after '('");
            skip_space();
            if (peek() != ')') fail("expected ')'");
            ++m_pos;
        } else if (c == '[') {
            ++m_pos;
            expr->kind = Expr::Kind::List;
            skip_space();
            // Lets `[]` through as an empty list. After a comma the loop insists on another item,
            // so `[1, ]` fails.
            if (peek() != ']') {
                while (true) {
                    skip_space();
                    expr->items.push_back(parse_expression("a list item"));
                    skip_space();
                    if (peek() == ',') {
                        ++m_pos;
                        continue;
                    }
                    if (peek() == ']') break;
                    // Also reached by `[1 -2]`: the spaced `-2` ends the first item, and no comma
                    // follows it.
                    fail("expected ',' or ']' in the list");
                }
            }
            ++m_pos;
        } else if (c == '"') {
            expr->literal = Value(read_string());
        } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                   (c == '-' && std::isdigit(static_cast<unsigned char>(peek(1))))) {
            // A minus sign belongs to a term only when a digit follows at once, so `-$a` is not
            // accepted; `0 - $a` says the same.
            expr->literal = read_number();
        } else if (at_reference()) {
            // Tested before the identifier branch because `tag:`, `name:`, `resource:` and
            // `static:` begin with letters and would otherwise be looked up as functions.
            expr->kind = Expr::Kind::Reference;
            expr->reference = parse_reference();
        } else if (is_identifier_start(c)) {
            const std::string word = read_word();
            if (word == "true" || word == "false") {
                expr->literal = Value(word == "true");
            } else if (word == "none") {
                // `none` is a literal holding a default-constructed Handle.
                expr->literal = Value(Handle{});
            } else {
                parse_function(*expr, word, what);
            }
        } else {
            fail("expected " + what + ", got '" + std::string(rest_token()) + "'");
        }
        expr->text = clipped(m_text.substr(start, m_pos - start));
        return expr;
    }

    // Fills in the node parse_term has made; `what` is what the caller expected there, for the
    // message when the word is no function.
    void parse_function(Expr& expr, const std::string& word, const std::string& what) {
        const FunctionName* found = nullptr;
        for (const auto& f : k_functions)
            if (f.word == word) found = &f;
        if (found == nullptr) {
            std::vector<std::string> words{"true", "false", "none"};
            for (const auto& f : k_functions) words.emplace_back(f.word);
            // Short words are more often a missing $ or quote than a misspelt function.
            std::string hint = word.size() >= 4 ? suggestion(word, words) : "";
            if (hint.empty()) hint = " (text goes in double quotes: \"" + word + "\")";
            fail("expected " + what + ", got '" + word + "'" + hint);
        }
        expr.kind = Expr::Kind::Function;
        expr.function = found->function;
        const std::string operand_of = "after '" + word + "'";
        switch (found->operand) {
            case Operand::None:
                break;
            case Operand::Value:
                expect_space_then_more("an object or value " + operand_of);
                // A single term, not a whole expression, so a function binds tighter than a sum:
                // `len $list + 1` is the length plus one. For a sum as operand, write parentheses.
                expr.items.push_back(parse_term("an object or value " + operand_of));
                break;
            case Operand::Text:
                expect_space_then_more("a name " + operand_of);
                expr.items.push_back(parse_text("a name " + operand_of));
                break;
            case Operand::Tag: {
                expect_space_then_more("tag:NAME " + operand_of);
                // The tag goes in as a plain text literal, not as a reference to one object, and
                // no `#N` is read after it.
                if (!starts_with(m_text, m_pos, "tag:")) fail("expected tag:NAME " + operand_of);
                m_pos += 4;
                auto tag = std::make_unique<Expr>();
                tag->literal = Value(read_name("a tag after 'tag:'"));
                expr.items.push_back(std::move(tag));
                break;
            }
        }
    }

    /// A store key, log text, event or shader value name: a bare word, a string or any value.
    ExprPtr parse_text(const std::string& what) {
        // A bare word is taken as text before anything else is tried, so `has-save true` asks for
        // the key "true" and `log-count timescale` for that word. Values start differently, with
        // `$`, `"`, `(` or a digit, and go to parse_term.
        if (is_identifier_start(peek())) {
            const std::size_t start = m_pos;
            auto expr = std::make_unique<Expr>();
            expr->literal = Value(read_name(what));
            expr->text = clipped(m_text.substr(start, m_pos - start));
            return expr;
        }
        return parse_term(what);
    }

    // Gives a 64-bit integer unless there is a fraction or an exponent: `3` is an integer, while
    // `3.0` and `3e2` are doubles.
    Value read_number() {
        const std::size_t start = m_pos;
        if (peek() == '-') ++m_pos;
        bool is_float = false;
        while (std::isdigit(static_cast<unsigned char>(peek()))) ++m_pos;
        // The point counts only with a digit behind it. `1.` therefore stops before the point and
        // is refused below.
        if (peek() == '.' && std::isdigit(static_cast<unsigned char>(peek(1)))) {
            is_float = true;
            ++m_pos;
            while (std::isdigit(static_cast<unsigned char>(peek()))) ++m_pos;
        }
        if ((peek() == 'e' || peek() == 'E') &&
            (std::isdigit(static_cast<unsigned char>(peek(1))) ||
             ((peek(1) == '-' || peek(1) == '+') && std::isdigit(static_cast<unsigned char>(peek(2)))))) {
            is_float = true;
            // Skips the `e` and the sign or first digit after it; the loop takes the remaining
            // digits. The test above has made sure there is at least one.
            m_pos += 2;
            while (std::isdigit(static_cast<unsigned char>(peek()))) ++m_pos;
        }
        const char next = peek();
        // A number must end cleanly, so `5s`, `1.5.2` and `1-2` are errors and not a number with
        // leftovers. Since '-' is a word character, `->` after a number needs a space before it
        // too.
        if (is_word_char(next) || next == '.' || next == '"') {
            while (m_pos < m_text.size() && !is_space(m_text[m_pos])) ++m_pos;
            fail("expected a number, got '" + std::string(m_text.substr(start, m_pos - start)) + "'");
        }
        const std::string text(m_text.substr(start, m_pos - start));
        if (is_float) {
            const double value = std::strtod(text.c_str(), nullptr);
            // An exponent too large, as in `1e400`, makes strtod return infinity, which is refused
            // here.
            if (!std::isfinite(value)) fail("number out of range: " + text);
            return Value(value);
        }
        std::int64_t value = 0;
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Integers outside the 64-bit range fail here; they are not turned into doubles.
        if (ec != std::errc() || ptr != text.data() + text.size()) fail("number out of range: " + text);
        return Value(value);
    }

    // ---- commands

    /// The comparison after an expression, into `command.name`; false when none follows.
    bool read_comparison(Command& command) {
        const std::size_t before = m_pos;
        skip_space();
        for (std::string_view op : k_comparisons)
            if (starts_with(m_text, m_pos, op)) {
                command.name = std::string(op);
                m_pos += op.size();
                return true;
            }
        // Puts the blanks back when no operator follows, which is normal for `until` with a
        // true/false value.
        m_pos = before;
        return false;
    }

    // The name counts as known from here on, for the lines below as well. Keeping a name twice is
    // allowed.
    void keep(std::string& slot, const std::string& what) {
        slot = read_identifier(what);
        m_variables.insert(slot);
    }

    // The list sets both how many expressions are read and what each is called in an error. A
    // spaced minus can join two of them: `move /A 1 - 2 3` reads x as `1 - 2` and y as 3, then
    // fails for want of z, while `move /A 1 -2 3` is complete.
    void value_args(Command& command, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            expect_space_then_more(name);
            command.args.push_back(parse_expression(name));
        }
    }

    // The result is fixed text and not an expression, so no variable is looked up: an unquoted
    // `$k` gives a key of those two characters.
    std::string read_key_name(const std::string& what) {
        expect_space_then_more(what);
        if (peek() == '"') return read_string();
        return read_name(what);
    }

    void parse_arguments(Command& command) {
        using K = Command::Kind;
        switch (command.kind) {
            case K::Seed:
                value_args(command, {"a whole-number seed"});
                break;
            case K::Dt:
                value_args(command, {"a frame time in seconds"});
                break;
            case K::SaveInt:
                command.name = read_key_name("a save key");
                value_args(command, {"a whole number to save"});
                break;
            case K::SaveFloat:
                command.name = read_key_name("a save key");
                value_args(command, {"a number to save"});
                break;
            case K::Erase:
                command.name = read_key_name("a save key");
                break;
            case K::Patch:
                parse_patch(command);
                break;
            case K::Load:
                parse_load(command);
                break;
            case K::Frames:
                value_args(command, {"a whole number of frames"});
                break;
            case K::Seconds:
                value_args(command, {"a number of seconds"});
                break;
            case K::Call:
                parse_call(command);
                break;
            case K::Let: {
                expect_space_then_more("a name");
                const std::string name = read_identifier("a name");
                value_args(command, {"a value"});
                command.name = name;
                // Added after the value has been read, so `let n $n + 1` needs an `n` kept by an
                // earlier line.
                m_variables.insert(name);
                break;
            }
            case K::Click:
                value_args(command, {"an object with a button"});
                break;
            case K::Set:
                parse_set(command);
                break;
            case K::Spawn:
                parse_spawn(command);
                break;
            case K::Contact:
                value_args(command, {"the first object", "the second object", "a relative speed"});
                break;
            case K::Trigger:
            case K::TriggerStay:
            case K::TriggerExit:
                value_args(command, {"the trigger volume", "the object entering it"});
                break;
            case K::Move:
                value_args(command, {"an object", "a number for x", "a number for y", "a number for z"});
                break;
            case K::Turn:
                value_args(command, {"an object", "degrees about x", "degrees about y", "degrees about z"});
                break;
            case K::Key:
                parse_key(command);
                break;
            case K::Expect:
                value_args(command, {"a value to check"});
                skip_space();
                if (!read_comparison(command))
                    fail("expected a comparison (== != < <= > >=), got '" + std::string(rest_token()) + "'");
                value_args(command, {"a value to compare with"});
                break;
            case K::Until:
                parse_until(command);
                break;
        }
    }

    /// patch Type.field value: a designer field, checked against the type now.
    void parse_patch(Command& command) {
        expect_space_then_more("Type.field");
        // Patches name a component type and not an object, so there is no reference to parse here.
        const ClassInfo& type = read_type(true);
        if (peek() != '.') fail("expected Type.field, got '" + type.name + "' alone");
        ++m_pos;
        const std::string field = read_identifier("a field name after '" + type.name + ".'");
        command.type = &type;
        command.field = type.find_field(field);
        command.name = field;
        if (command.field == nullptr) {
            // Looked up just to give a clearer message: the name exists, but `patch` does not
            // apply to it.
            if (type.find_property(field) != nullptr)
                fail(type.name + "." + field +
                     " is a property, not a designer field: patch sets designer "
                     "fields (use set on the loaded object instead)");
            std::vector<std::string> names;
            // Walks up the base classes, so the suggestion can offer inherited fields too.
            for (const ClassInfo* c = &type; c != nullptr; c = c->base)
                for (const FieldInfo& f : c->fields) names.push_back(f.name);
            fail(type.name + " has no field '" + field + "'" + suggestion(field, names));
        }
        value_args(command, {"a value"});
    }

    /// load Name, load "Name" or load #N (a build index).
    void parse_load(Command& command) {
        skip_space();
        // Must come before anything that calls at_end(), which would take the `#` after a space
        // for a comment. Without a digit behind it, as in `load # later`, it is a comment, and the
        // scene name is reported missing.
        if (peek() == '#' && std::isdigit(static_cast<unsigned char>(peek(1)))) {
            ++m_pos;
            command.scene_index = read_ordinal();
        } else {
            command.name = read_key_name("a scene name or #N (a build index)");
        }
    }

    /// call REF.Operation arguments... [-> name]
    void parse_call(Command& command) {
        expect_space_then_more("REF.Operation");
        if (!at_reference()) fail("expected REF.Operation, got '" + std::string(rest_token()) + "'");
        command.target = parse_reference();
        if (command.target.steps.empty() || command.target.steps.back().kind != Step::Kind::Member)
            fail("expected REF.Operation: name the operation after a '.'");
        command.name = command.target.steps.back().name;
        // The operation moves from the reference into `name`, leaving the object it is called on.
        // `call @Door.lock.Open 1` ends with the target `@Door.lock` and the name `Open`.
        command.target.steps.pop_back();
        while (true) {
            skip_space();
            if (at_end()) break;
            if (peek() == '-' && peek(1) == '>') {
                m_pos += 2;
                skip_space();
                keep(command.keep_as, "a name after '->'");
                break;
            }
            // The number of arguments is open here; reading stops at the end of the line, a
            // comment or `->`.
            command.args.push_back(parse_expression("an argument"));
        }
    }

    /// set REF.field value
    void parse_set(Command& command) {
        expect_space_then_more("REF.field");
        if (!at_reference()) fail("expected REF.field, got '" + std::string(rest_token()) + "'");
        command.target = parse_reference();
        // The last step must be a member or an index, so `set @Door.speeds[0] 2` is allowed, but a
        // bare object, child or component is not a place to write to.
        if (command.target.steps.empty() || command.target.steps.back().kind == Step::Kind::Child ||
            command.target.steps.back().kind == Step::Kind::Component)
            fail("expected REF.field: name the field or property to set after a '.'");
        value_args(command, {"a value"});
    }

    /// spawn Template x y z [as name]
    void parse_spawn(Command& command) {
        expect_space_then_more("a template name");
        if (peek() == '"') {
            command.name = read_string();
        } else {
            // Unquoted, the name runs to the next blank, so unlike in read_name it may hold `/`,
            // `.` or `#`. It cannot be empty, since something other than a comment is known to
            // follow.
            command.name = std::string(rest_token());
            m_pos += command.name.size();
        }
        value_args(command, {"a number for x", "a number for y", "a number for z"});
        skip_space();
        // The check on the third character keeps a longer word such as `assist` from being read as
        // `as`; it is then reported as unexpected text by parse().
        if (starts_with(m_text, m_pos, "as") && !is_word_char(peek(2))) {
            m_pos += 2;
            expect_space_then_more("a name after 'as'");
            keep(command.keep_as, "a name after 'as'");
        }
    }

    /// key down|up Name
    void parse_key(Command& command) {
        expect_space_then_more("down or up");
        const std::string direction = read_word();
        if (direction != "down" && direction != "up")
            fail("expected 'down' or 'up' after key, got '" + direction + "'");
        command.key_down = direction == "down";
        const std::string name = read_key_name("a key name");
        const auto key = input::key_from_name(name);
        if (!key)
            fail("unknown key '" + name +
                 "': expected A-Z, 0-9, Space, Enter, Escape, Tab, Backspace, "
                 "LeftShift, RightShift, LeftControl, RightControl, Up, Down, Left or Right");
        command.key = *key;
        // Stores the name input::key_name gives for the key, not the script's spelling.
        command.name = std::string(input::key_name(*key));
    }

    /// until condition [comparison value] [within seconds]
    void parse_until(Command& command) {
        value_args(command, {"a condition (a comparison, or a true/false value)"});
        // Without a comparison `name` stays empty and `args` holds one expression instead of two,
        // which is how the two forms of `until` differ in the result.
        if (read_comparison(command)) value_args(command, {"a value to compare with"});
        skip_space();
        if (starts_with(m_text, m_pos, "within") && !is_word_char(peek(6))) {
            m_pos += 6;
            expect_space_then_more("a number of seconds after 'within'");
            command.within = parse_expression("a number of seconds after 'within'");
        }
    }

    // A view into the source given to parse_script; what goes into the Command is copied out of
    // it.
    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_depth = 0;  // of the term being read
    int m_line;
    // Owned by parse_script and shared by the parsers of all its lines.
    std::set<std::string>& m_variables;
};

}  // namespace

// Either every line parses or the exception leaves with no partial script.
Script parse_script(std::string_view source) {
    Script script;
    std::set<std::string> variables;
    int line = 0;
    // The test on `line` lets an empty source through once, as one blank line, and yields an empty
    // script.
    while (!source.empty() || line == 0) {
        ++line;
        const auto newline = source.find('\n');
        const std::string_view text = source.substr(0, newline);
        // A newline at the very end leaves nothing over, so it does not start another line. Lines
        // are counted from 1, blank and comment lines included, so the numbers in errors match the
        // source.
        source = newline == std::string_view::npos ? std::string_view() : source.substr(newline + 1);
        if (auto command = LineParser(text, line, variables).parse())
            script.commands.push_back(std::move(*command));
        if (source.empty()) break;
    }
    return script;
}

}  // namespace rw::runtime::script
