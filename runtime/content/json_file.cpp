#include "runtime/content/json_file.h"

#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/content/content.h"
#include "runtime/content/file_reader.h"

namespace rw::runtime {

using json = nlohmann::json;

namespace {

// Line and column of a byte offset, for syntax errors.
std::string position_of(const std::string& text, std::size_t offset) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n')
            ++line, column = 1;
        else
            ++column;
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

/// Builds the document from the parser's events (the parser itself does not recurse), keeping the path
/// to the value being read so that an error can name its JSON pointer.
class DocumentBuilder {
public:
    explicit DocumentBuilder(json& root) : m_root(root) {}

    bool null() { return add(json(nullptr)); }
    bool boolean(bool value) { return add(json(value)); }
    bool number_integer(json::number_integer_t value) { return add(json(value)); }
    bool number_unsigned(json::number_unsigned_t value) { return add(json(value)); }
    bool number_float(json::number_float_t value, const json::string_t& /*text*/) { return add(json(value)); }
    bool string(json::string_t& value) { return add(json(std::move(value))); }
    bool binary(json::binary_t& value) { return add(json(std::move(value))); }
    bool start_object(std::size_t /*size*/) { return open(json::object()); }
    bool start_array(std::size_t /*size*/) { return open(json::array()); }
    bool key(json::string_t& name) {
        m_key = std::move(name);
        m_key_pending = true;
        return true;
    }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& error) {
        m_error_position = position;
        m_error_token = token;
        m_error_id = error.id;
        m_error = error.what();
        return false;
    }

    /// The JSON pointer of the value being read: the open containers, and the member or item in the
    /// innermost one whose value comes next.
    std::string pointer() const {
        std::string p;
        for (std::size_t i = 0; i < m_open.size(); ++i) {
            const json& container = *m_open[i];
            if (i + 1 < m_open.size())
                p = container.is_array() ? FileReader::child_pointer(p, container.size() - 1)
                                         : FileReader::child_pointer(p, m_keys[i]);
            else if (container.is_array())
                p = FileReader::child_pointer(p, container.size());
            else if (m_key_pending)
                p = FileReader::child_pointer(p, m_key);
        }
        return p;
    }

    bool too_deep() const { return m_too_deep; }
    std::size_t error_position() const { return m_error_position; }
    const std::string& error_token() const { return m_error_token; }
    int error_id() const { return m_error_id; }
    const std::string& error() const { return m_error; }

private:
    /// Places a value where the next one goes; null when there is nowhere (a second top-level value).
    json* place(json&& value) {
        if (m_open.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        json& container = *m_open.back();
        if (container.is_array()) {
            container.push_back(std::move(value));
            return &container.back();
        }
        m_key_pending = false;
        // A key given twice keeps its last value, as the library's own parser does.
        json& slot = container[m_key];
        slot = std::move(value);
        m_keys.back() = m_key;
        return &slot;
    }
    bool add(json&& value) { return place(std::move(value)) != nullptr; }
    bool open(json&& container) {
        if (m_open.size() >= k_max_json_depth) {
            m_too_deep = true;
            return false;
        }
        json* placed = place(std::move(container));
        m_open.push_back(placed);
        m_keys.emplace_back();
        return true;
    }
    bool close() {
        m_open.pop_back();
        m_keys.pop_back();
        return true;
    }

    json& m_root;
    std::vector<json*> m_open;        // the containers being read, outermost first
    std::vector<std::string> m_keys;  // per open object: the key its open child was placed under
    std::string m_key;
    bool m_key_pending = false;
    bool m_too_deep = false;
    std::size_t m_error_position = 0;
    std::string m_error_token;
    int m_error_id = 0;
    std::string m_error;
};

}  // namespace

json parse_content_json(const std::string& text, const std::string& file) {
    json root;
    DocumentBuilder builder(root);
    if (json::sax_parse(text, &builder)) return root;
    const std::string pointer = builder.pointer();
    if (builder.too_deep())
        throw ContentError(
            file, pointer,
            "arrays and objects nested more than " + std::to_string(k_max_json_depth) + " deep");
    if (builder.error_id() == 406)  // a number beyond the range of a double
        throw ContentError(file, pointer,
                           "expected a number within the range of a double, got " + builder.error_token());
    // "[json.exception.parse_error.101] parse error at line 2, column 10: syntax error ...": the place
    // is given once, below.
    std::string message = builder.error();
    if (const auto at = message.find(": "); at != std::string::npos) message = message.substr(at + 2);
    const std::size_t offset = builder.error_position() > 0 ? builder.error_position() - 1 : 0;
    throw ContentError(file, pointer, "not valid JSON at " + position_of(text, offset) + ": " + message);
}

}  // namespace rw::runtime
