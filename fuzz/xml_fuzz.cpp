// XML (SVG) files come from outside. Parsing any text gives a document or an empty handle;
// walking, reading and printing what was parsed never crashes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "documents/XML.h"
#include "quiet_logs.h"

namespace {

// Bounded so that deeply nested input does not turn the walk itself into a stack overflow.
void walk(const ostrel::XML& node, int depth, std::size_t& visited) {
    if (depth > 64 || ++visited > 4096) return;
    for (const std::string& name : node.listAttributes()) {
        (void)node.getString(name, "");
        (void)node.getInt(name, 0);
        (void)node.getFloat(name, 0.0f);
    }
    (void)node.getContent("");
    (void)node.getIntContent(0);
    (void)node.getFloatContent(0.0f);
    (void)node.getParent().getName();
    for (const ostrel::XML& child : node.getChildren()) walk(child, depth + 1, visited);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    silence_warnings_once();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const ostrel::XML root = ostrel::XML::parse(text);
    if (!root) return 0;
    std::size_t visited = 0;
    walk(root, 0, visited);
    // The text doubles as a path, so lookups see names, digits and slashes of every kind.
    (void)root.getChild(text.substr(0, 64)).getName();
    (void)root.format(2);
    const ostrel::XML again = ostrel::XML::parse(root.toString());
    (void)again.getChildCount();
    return 0;
}
