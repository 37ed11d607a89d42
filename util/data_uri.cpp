/*
 * Turns the text of a data URI into bytes. decode_data_uri() splits it at the first comma and lets
 * the header choose between the base64 and the percent decoder. The decoders do not report errors:
 * odd input ends base64 early or is passed through by the other.
 */
#include "util/data_uri.h"

#include <array>
#include <locale>
#include <sstream>

#include "runtime/logging.h"

namespace ostrel {

namespace {

constexpr char base64_alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of each byte in the alphabet, -1 for the bytes that end the decoding.
const std::array<int8_t, 256>& base64_values() {
    // Built on the first call and then shared; the language makes this initialisation happen once
    // even with several threads.
    static const std::array<int8_t, 256> values = [] {
        std::array<int8_t, 256> v{};
        v.fill(-1);
        for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(base64_alphabet[i])] = static_cast<int8_t>(i);
        return v;
    }();
    return values;
}

// Two characters read as a signed hexadecimal number by stream input, as "%4z" gives 4.
bool read_hex_pair(const std::string& pair, int& value) {
    std::istringstream in(pair);
    in.imbue(std::locale::classic());
    in >> std::hex >> value;
    return !in.fail();
}

}  // namespace

std::vector<uint8_t> decode_base64(const std::string& payload) {
    const auto& values = base64_values();
    std::vector<uint8_t> bytes;
    bytes.reserve(payload.size() / 4 * 3 + 3);
    uint32_t accumulator = 0;
    // Counts the bits beyond a full byte, so -8 means none yet. For "TW" (19 and 22) it reaches 4,
    // and the 12 collected bits shifted right by 4 give 77, the letter M.
    int bits = -8;
    for (const char c : payload) {
        const int value = values[static_cast<unsigned char>(c)];
        // The padding "=" and line breaks end the decoding here too; bytes already found are kept
        // and leftover bits dropped.
        if (value < 0) break;
        accumulator = (accumulator << 6) | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 0) {
            bytes.push_back(static_cast<uint8_t>(accumulator >> bits));
            bits -= 8;
        }
    }
    return bytes;
}

std::vector<uint8_t> percent_decode(const std::string& payload) {
    std::vector<uint8_t> bytes;
    bytes.reserve(payload.size());
    for (size_t i = 0; i < payload.size(); ++i) {
        const char c = payload[i];
        // Both digits must exist, so a "%" with fewer than two characters after it is copied as it
        // stands.
        if (c == '%' && i + 2 < payload.size()) {
            int value = 0;
            // A failed read drops the '%' and goes on with the character after it.
            if (read_hex_pair(payload.substr(i + 1, 2), value)) {
                // The pair may carry a sign: "-1" reads as -1 and is stored as 255.
                bytes.push_back(static_cast<uint8_t>(value & 0xff));
                i += 2;
            }
        } else if (c == '+') {
            bytes.push_back(' ');
        } else {
            bytes.push_back(static_cast<uint8_t>(c));
        }
    }
    return bytes;
}

bool decode_data_uri(const std::string& uri, std::vector<uint8_t>& bytes) {
    bytes.clear();
    // The first 5 characters are taken to be "data:" and are not checked. A shorter text finds no
    // comma and is refused with bytes left empty.
    const size_t comma = uri.find(',', 5);
    if (comma == std::string::npos) {
        warning("Malformed data URI.");
        return false;
    }
    const std::string header = uri.substr(5, comma - 5);
    const std::string payload = uri.substr(comma + 1);
    bytes = header.find(";base64") != std::string::npos ? decode_base64(payload) : percent_decode(payload);
    return true;
}

}  // namespace ostrel
