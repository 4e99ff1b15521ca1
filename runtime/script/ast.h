#pragma once
// Scenario scripts as parsed: one command per line, with references and expressions resolved against
// the type registry where that can be done before the run (type names, key names, variable names).
// The language is documented in docs/scripting.md.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/input.h"
#include "platform/reflect.h"
#include "platform/value.h"

namespace rw::runtime::script {

/// A script that cannot be run: the line it stops at and what was expected there.
class ScriptError : public std::runtime_error {
public:
    ScriptError(int line, const std::string& message)
        : std::runtime_error(message), m_line(line), m_message(message) {}
    int line() const { return m_line; }
    /// The whole message (what() stops at a NUL the script's own text may have brought in).
    const std::string& message() const { return m_message; }

private:
    int m_line;
    std::string m_message;
};

/// Expressions nest at most this deep: parentheses, lists, indexes and function operands (`len len x`).
inline constexpr int k_max_expression_depth = 256;

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

/// One step of a reference after its root.
struct Step {
    enum class Kind {
        Member,     ///< `.name`: a field, property or operation; `.object`, `.parent`, `.name`
        Index,      ///< `[expr]` on a list
        Child,      ///< `/Name` on a scene object
        Component,  ///< `:Type` or `:Type#N` from a scene object to its component
    };
    Kind kind = Kind::Member;
    std::string name;
    const ClassInfo* type = nullptr;
    int ordinal = 0;
    ExprPtr index;
    std::string text;  ///< the step as written
};

struct Reference {
    enum class Root {
        Type,      ///< `@Type`, `@Type#N`
        Path,      ///< `/Root/Child`
        Tag,       ///< `tag:NAME`, `tag:NAME#N`
        Name,      ///< `name:NAME`
        Resource,  ///< `resource:NAME`
        Static,    ///< `static:Type`
        Variable,  ///< `$NAME`
    };
    Root root = Root::Type;
    std::string name;  ///< the type, path, tag, object, resource or variable name
    const ClassInfo* type = nullptr;
    int ordinal = 0;
    std::vector<Step> steps;
    std::string root_text;  ///< the root as written
};

/// Functions of expressions: `active OBJ`, `timescale`, ...
enum class Function {
    Active,
    Enabled,
    Interactable,
    Text,
    Fill,
    Position,
    Len,
    SaveInt,
    SaveFloat,
    HasSave,
    Timescale,
    Scene,
    SceneIndex,
    Count,
    Log,
    LogCount,
    Event,
    EventCount,
    ShaderGlobal,
    Overlay,
    OverlayCount,
    QuitRequested,
    OpenedLink
};

struct Expr {
    enum class Kind { Literal, List, Reference, Sum, Function };
    Kind kind = Kind::Literal;
    Value literal;
    /// List items; the terms of a sum (`a + b - c`, any number of them); a function's operand.
    std::vector<ExprPtr> items;
    /// Sum: '+' or '-' before each term after the first.
    std::string signs;
    Reference reference;
    Function function = Function::Timescale;
    std::string text;  ///< the expression as written (cut short, for messages)
};

struct Command {
    enum class Kind {
        Seed,
        Dt,
        SaveInt,
        SaveFloat,
        Erase,
        Patch,
        Load,
        Frames,
        Seconds,
        Call,
        Let,
        Click,
        Set,
        Spawn,
        Contact,
        Trigger,
        TriggerStay,
        TriggerExit,
        Move,
        Turn,
        Key,
        Expect,
        Until
    };
    Kind kind = Kind::Frames;
    int line = 0;
    std::string text;  ///< the command as written, without its comment
    std::vector<ExprPtr> args;
    /// `call` (the object part; the operation is `name`) and `set` (the place written).
    Reference target;
    /// The operation of `call`, the name of `let`, the scene of `load`, the template of `spawn`, the
    /// comparison of `expect` and `until` (empty for an `until` on a true/false value), the store key of
    /// `save-*`/`erase`.
    std::string name;
    /// `within SECONDS` of `until`; none for the default bound.
    ExprPtr within;
    /// `-> NAME` of `call`, `as NAME` of `spawn`.
    std::string keep_as;
    int scene_index = -1;  ///< `load #N`
    const ClassInfo* type = nullptr;
    const FieldInfo* field = nullptr;  ///< `patch`
    Key key = Key::A;
    bool key_down = false;
};

struct Script {
    std::vector<Command> commands;
};

/// Parses a whole script. Throws ScriptError at the first line that cannot be read.
Script parse_script(std::string_view source);

}  // namespace rw::runtime::script
