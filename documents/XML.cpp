/*
 * Reads, edits and writes XML trees through light handles, each a pugixml node plus shared
 * ownership of its document. Parsing or loading creates the document and returns a handle on its
 * root element; navigation passes the nodes it finds to derived, which shares that document or
 * gives an empty handle. Handles are aliases, so an edit through one shows through the others on
 * the same element. Child lookups see elements only and skip text. Floats pass through the
 * locale-free helpers in both directions. loadXML resolves its path before loading, and saveXML
 * formats the text before handing it to saveString.
 */
#include "documents/XML.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

#include "runtime/logging.h"
#include "util/files.h"
#include "util/formatting.h"
#include "util/paths.h"

namespace ostrel {

namespace {

// Collects printed XML in memory. pugixml may deliver one print in several chunks, so write
// appends instead of replacing.
class xml_writer_string : public pugi::xml_writer {
  public:
    ~xml_writer_string() override = default;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    std::string text;
};

// A sign is not a digit, so "-1" is later looked up as a name and not as an index.
bool is_all_digits(const std::string& text) {
    if (text.empty()) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// An all-digit index; false when it does not fit an int.
bool parse_index(const std::string& text, int& index) {
    // An overflow such as "99999999999" leaves `index` unwritten, so callers must test the result
    // before using it.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), index, 10);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool is_element(const pugi::xml_node& node) { return node.type() == pugi::node_element; }

pugi::xml_node element_child_at(const pugi::xml_node& parent, int index) {
    // A negative index would only count further down in the loop and miss the zero test.
    if (index < 0) return {};
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (!is_element(child)) continue;
        // Only elements use up the index: in <a/>text<b/>, index 1 passes a, skips the text and
        // returns b.
        if (index-- == 0) return child;
    }
    return {};
}

// Returns the first match in document order, or a null node, which derived turns into an empty
// handle.
pugi::xml_node element_child_named(const pugi::xml_node& parent, const std::string& name) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (is_element(child) && name == child.name()) return child;
    return {};
}

// pugixml reads and writes floats through the C library, which follows the process locale;
// these do the same conversions (leading blanks, a sign, decimal or 0x hex) without it.
float text_to_float(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' || *text == '\f') ++text;
    const char* end = text + std::strlen(text);
    bool negative = false;
    // from_chars takes a leading minus but no plus, so the sign is removed here and applied at the
    // end.
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    // Without this test from_chars would accept the minus in "+-5"; a second sign reads as 0
    // instead.
    if (*text == '+' || *text == '-') return 0.0f;
    double value = 0.0;
    std::from_chars_result result{};
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // The hex format does not accept a 0x prefix, so parsing starts after it: "0x1.8p1" gives
        // 3.
        result = std::from_chars(text + 2, end, value, std::chars_format::hex);
        if (result.ec == std::errc::invalid_argument) return negative ? -0.0f : 0.0f;  // "0x" alone reads as 0
    } else {
        // Parsing stops at the first character that does not fit, so "12px" gives 12.
        result = std::from_chars(text, end, value, std::chars_format::general);
    }
    if (result.ec == std::errc::invalid_argument) return 0.0f;
    // from_chars reports too large and too small alike and leaves `value` alone, so the exponent's
    // sign decides: "1e-999" becomes 0 and "1e999" infinity.
    if (result.ec == std::errc::result_out_of_range) {
        const std::string_view taken(text, static_cast<std::size_t>(result.ptr - text));
        const auto e = taken.find_first_of("eEpP");
        const bool underflow = e != std::string_view::npos && e + 1 < taken.size() && taken[e + 1] == '-';
        value = underflow ? 0.0 : std::numeric_limits<double>::infinity();
    }
    if (negative) value = -value;
    constexpr double largest = std::numeric_limits<float>::max();
    if (value > largest) return std::numeric_limits<float>::infinity();
    if (value < -largest) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

std::string float_to_text(float value) {
    char buffer[48];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::general, 9);
    return std::string(buffer, result.ptr);
}

}  // namespace

XML::XML() = default;

XML::XML(const std::string& rootName) : document_(std::make_shared<pugi::xml_document>()) {
    node_ = document_->append_child(rootName.c_str());
}

XML::XML(std::shared_ptr<pugi::xml_document> document, pugi::xml_node node)
    : document_(std::move(document)), node_(node) {}

// Sharing the document means that a handle on a deep child keeps the whole tree alive after the
// root's handle is gone. A null node yields an entirely empty handle that holds no document.
XML XML::derived(pugi::xml_node node) const {
    if (!node) return XML();
    return XML(document_, node);
}

XML XML::parse(const std::string& text) { return parse(text, std::string()); }

XML XML::parse(const std::string& text, const std::string& source) {
    auto document = std::make_shared<pugi::xml_document>();
    // The text ends at its first zero byte, because it is passed as a C string. The default
    // options drop comments and the XML declaration, so neither comes back when the tree is
    // written.
    const pugi::xml_parse_result result = document->load_string(text.c_str(), pugi::parse_default);
    if (!result) {
        if (source.empty())
            warning("XML::parse failed: ", result.description());
        else
            warning("XML::parse failed: ", result.description(), ". file: '", escape_control_bytes(source), "'");
        return XML();
    }
    const pugi::xml_node root = document->document_element();
    // The node points into the heap document, so it stays valid while the shared pointer is moved
    // into the handle.
    return root ? XML(std::move(document), root) : XML();
}

XML XML::load(const std::string& path) {
    auto document = std::make_shared<pugi::xml_document>();
    const pugi::xml_parse_result result = document->load_file(path.c_str(), pugi::parse_default, pugi::encoding_auto);
    if (!result) {
        warning("XML::load failed for '", path, "': ", result.description());
        return XML();
    }
    const pugi::xml_node root = document->document_element();
    return root ? XML(std::move(document), root) : XML();
}

std::string XML::getName() const { return isValid() ? node_.name() : ""; }

void XML::setName(const std::string& name) {
    if (isValid()) node_.set_name(name.c_str());
}

XML XML::getParent() const {
    if (!isValid()) return XML();
    const pugi::xml_node parent = node_.parent();
    // The root element's parent is the document node, which is not an element, so asking the root
    // for its parent gives an empty handle.
    return is_element(parent) ? derived(parent) : XML();
}

int XML::getChildCount() const {
    if (!isValid()) return 0;
    int count = 0;
    for (pugi::xml_node child = node_.first_child(); child; child = child.next_sibling())
        if (is_element(child)) ++count;
    return count;
}

bool XML::hasChildren() const { return getChildCount() > 0; }

std::vector<std::string> XML::listChildren() const {
    std::vector<std::string> names;
    if (!isValid()) return names;
    for (pugi::xml_node child = node_.first_child(); child; child = child.next_sibling())
        if (is_element(child)) names.emplace_back(child.name());
    return names;
}

std::vector<XML> XML::getChildren() const {
    std::vector<XML> children;
    if (!isValid()) return children;
    for (pugi::xml_node child = node_.first_child(); child; child = child.next_sibling())
        if (is_element(child)) children.push_back(derived(child));
    return children;
}

std::vector<XML> XML::getChildren(const std::string& name) const {
    std::vector<XML> children;
    if (!isValid()) return children;
    for (pugi::xml_node child = node_.first_child(); child; child = child.next_sibling())
        if (is_element(child) && name == child.name()) children.push_back(derived(child));
    return children;
}

XML XML::getChild(int index) const { return isValid() ? derived(element_child_at(node_, index)) : XML(); }

XML XML::getChild(const std::string& name) const {
    if (!isValid()) return XML();
    // The order decides the meaning: a slash makes it a path, digits alone an index, anything else
    // a name. "2" is thus the third child element; XML names cannot begin with a digit, so no
    // well-formed name is hidden by this.
    if (name.find('/') != std::string::npos) return getChildByPath(name);
    if (is_all_digits(name)) {
        int index = 0;
        return parse_index(name, index) ? getChild(index) : XML();
    }
    return derived(element_child_named(node_, name));
}

// Walks down from this element, one name or index per segment. Empty segments are skipped, so
// "/a//b/" equals "a/b", and "" or "/" gives this element itself.
XML XML::getChildByPath(const std::string& path) const {
    if (!isValid()) return XML();
    pugi::xml_node node = node_;
    std::size_t start = 0;
    // After a trailing slash `start` equals the size, where substr still gives an empty string;
    // any larger start would throw, and the loop has ended by then.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string segment = path.substr(start, end - start);
        start = end + 1;
        if (segment.empty()) continue;
        if (is_all_digits(segment)) {
            int index = 0;
            node = parse_index(segment, index) ? element_child_at(node, index) : pugi::xml_node();
        } else {
            node = element_child_named(node, segment);
        }
        // The walk ends at the first segment without a match; no partial result is returned.
        if (!node) return XML();
    }
    return derived(node);
}

XML XML::addChild(const std::string& name) { return isValid() ? derived(node_.append_child(name.c_str())) : XML(); }

XML XML::addChild(const XML& other) {
    if (!isValid() || !other.isValid()) return XML();
    // Appends a deep copy, so `other` may belong to a different document and stays as it was. The
    // returned handle is on the copy, and later edits to `other` do not reach it.
    return derived(node_.append_copy(other.node_));
}

void XML::removeChild(const XML& child) {
    // Only a direct child is removed; a deeper descendant or an element from elsewhere is ignored.
    // Removal destroys the child's subtree, so handles on it must not be used afterwards.
    if (!isValid() || !child.isValid() || child.node_.parent() != node_) return;
    node_.remove_child(child.node_);
}

int XML::getAttributeCount() const {
    if (!isValid()) return 0;
    int count = 0;
    for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute()) ++count;
    return count;
}

std::vector<std::string> XML::listAttributes() const {
    std::vector<std::string> names;
    if (!isValid()) return names;
    for (pugi::xml_attribute a = node_.first_attribute(); a; a = a.next_attribute()) names.emplace_back(a.name());
    return names;
}

bool XML::hasAttribute(const std::string& name) const { return isValid() && !node_.attribute(name.c_str()).empty(); }

std::string XML::getString(const std::string& name, const std::string& defaultValue) const {
    if (!isValid()) return defaultValue;
    const pugi::xml_attribute a = node_.attribute(name.c_str());
    // An attribute that is present but empty gives the empty string; the default is for a missing
    // one.
    return a ? a.value() : defaultValue;
}

int XML::getInt(const std::string& name, int defaultValue) const {
    if (!isValid()) return defaultValue;
    const pugi::xml_attribute a = node_.attribute(name.c_str());
    // A present attribute whose text is not a number reads as 0, not as the default.
    return a ? a.as_int() : defaultValue;
}

float XML::getFloat(const std::string& name, float defaultValue) const {
    if (!isValid()) return defaultValue;
    const pugi::xml_attribute a = node_.attribute(name.c_str());
    return a ? text_to_float(a.value()) : defaultValue;
}

void XML::setString(const std::string& name, const std::string& value) {
    if (!isValid()) return;
    pugi::xml_attribute a = node_.attribute(name.c_str());
    // An existing attribute is changed in place and keeps its position; a new one goes to the end.
    if (!a) a = node_.append_attribute(name.c_str());
    a.set_value(value.c_str());
}

void XML::setInt(const std::string& name, int value) {
    if (!isValid()) return;
    pugi::xml_attribute a = node_.attribute(name.c_str());
    if (!a) a = node_.append_attribute(name.c_str());
    a.set_value(value);
}

// Written as text so that the decimal point does not depend on the locale; setString also does the
// check for an empty handle.
void XML::setFloat(const std::string& name, float value) { setString(name, float_to_text(value)); }

std::string XML::getContent(const std::string& defaultValue) const {
    if (!isValid()) return defaultValue;
    const char* text = node_.text().get();
    // pugixml gives an empty string, not null, when there is no text, so reading the first
    // character is allowed. It takes the first text child only: <a>x<b/>y</a> gives "x". Unlike an
    // empty attribute, empty content yields the default.
    return *text ? std::string(text) : defaultValue;
}

int XML::getIntContent(int defaultValue) const {
    // The default covers an element without text; text that is no number, such as "abc", gives 0.
    if (!isValid() || node_.text().empty()) return defaultValue;
    return node_.text().as_int(defaultValue);
}

float XML::getFloatContent(float defaultValue) const {
    if (!isValid() || node_.text().empty()) return defaultValue;
    return text_to_float(node_.text().get());
}

void XML::setContent(const std::string& text) {
    // Replaces the first text child or adds one if there is none; child elements stay.
    if (isValid()) node_.text().set(text.c_str());
}

void XML::setIntContent(int value) {
    if (isValid()) node_.text().set(value);
}

void XML::setFloatContent(float value) { setContent(float_to_text(value)); }

std::string XML::format(int indent) const {
    if (!isValid()) return "";
    xml_writer_string writer;
    // A negative indent prints without added line breaks or indentation. Zero still puts elements
    // on separate lines, only without leading spaces.
    if (indent < 0) {
        node_.print(writer, "", pugi::format_raw | pugi::format_no_declaration);
    } else {
        const std::string spaces(static_cast<std::size_t>(indent), ' ');
        node_.print(writer, spaces.c_str(), pugi::format_indent | pugi::format_no_declaration);
    }
    return writer.text;
}

std::string XML::toString() const { return format(-1); }

bool XML::save(const std::string& path) const {
    if (!isValid()) return false;
    // Writes the whole document even when the handle is on a nested element, whereas format prints
    // just the element itself.
    return document_->save_file(path.c_str(), "\t", pugi::format_default, pugi::encoding_auto);
}

XML parseXML(const std::string& text) { return XML::parse(text); }

XML loadXML(const std::string& path) {
    XML xml = XML::load(dataPath(path));
    // A failure is reported twice: load warns with the parser's description and the resolved path,
    // and this names the path as the caller gave it.
    if (!xml) error("loadXML() failed for '", path, "'");
    return xml;
}

void saveXML(const XML& xml, const std::string& path, int indent) {
    const std::string text = xml.format(indent);
    // An invalid handle formats to an empty text, so both tests hold together, and returning here
    // keeps an existing file from being overwritten with nothing.
    if (!xml.isValid() && text.empty()) {
        warning("saveXML() invalid XML object, cannot save '", path, "'");
        return;
    }
    saveString(path, text, false);
}

}  // namespace ostrel
