// JSON files come from outside. Reading any text ends in a document or a parse error, never a
// crash; a document that was read writes out as text that reads back to the same document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "documents/documents.h"
#include "documents/json_parser.h"
#include "quiet_logs.h"

namespace {

template <typename Parse>
void check_round_trip(const std::string& text, Parse parse) {
    std::string first;
    try {
        first = parse(text)->format(2);
    } catch (const ostrel::json_parse_error&) {
        return;
    }
    const std::string second = parse(first)->format(2);
    if (second != first) std::abort();
    if (parse(parse(first)->format(0))->format(2) != first) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    silence_warnings_once();
    const std::string text(reinterpret_cast<const char*>(data), size);
    check_round_trip(text, [](const std::string& t) { return ostrel::json_parser(t).parse_root_object(); });
    check_round_trip(text, [](const std::string& t) { return ostrel::json_parser(t).parse_root_array(); });
    return 0;
}
