#include "app/shell/AppState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <system_error>

#include "documents/JSONObject.h"
#include "documents/JSONValue.h"
#include "documents/json_format.h"
#include "documents/json_parser.h"
#include "runtime/logging.h"
#include "util/formatting.h"
#include "util/paths.h"

namespace {

// A NaN would pass std::clamp unchanged; it stands for the getter's neutral 0 instead.
float clamp_float(float value, float low, float high) {
    if (std::isnan(value)) value = 0.0f;
    return std::clamp(value, low, high);
}

// The 32-bit getter keeps only the low bits of a large integer; clamp the whole value instead.
// What is no number at all is no port either, nor is 0 or a negative number: the default, rather
// than port 1, which nobody asked for.
int32_t read_port(const ostrel::JSONObject& json, const std::string& path) {
    const ostrel::JSONValue* value = json.find("osc_port");
    const bool numeric = value != nullptr && value->is_numeric();
    const int64_t raw = !numeric ? 0 : value->type == ostrel::JSON_INT ? value->int_value : json.getInt("osc_port");
    if (!numeric || raw < 1) {
        const int32_t port = AppState{}.osc_port;
        ostrel::warning("app state '", ostrel::escape_control_bytes(path), "': \"osc_port\" is not ",
                        numeric ? "a port ( 1 \u2026 65535 )" : "a number", ". using ", port, ".");
        return port;
    }
    return static_cast<int32_t>(std::min<int64_t>(raw, 65535));
}

// The getter's empty text would mean every interface: OSC reaches further only when an address
// naming it is written as text.
std::string read_host(const ostrel::JSONObject& json, const std::string& path) {
    const ostrel::JSONValue* value = json.find("osc_host");
    if (value == nullptr || value->type != ostrel::JSON_STRING || value->string_value.empty()) {
        const std::string host = AppState{}.osc_host;
        ostrel::warning("app state '", ostrel::escape_control_bytes(path), "': \"osc_host\" is not an address. using ",
                        host, ".");
        return host;
    }
    return value->string_value;
}

// A file that cannot be read is kept for the performer to look at before the defaults replace it.
void keep_unreadable(const std::string& path) {
    std::error_code error;
    std::filesystem::rename(path, path + ".bad", error);
    if (!error) ostrel::console("kept the unreadable app state as '", ostrel::escape_control_bytes(path + ".bad"), "'");
}

// Reads and parses the file itself: the file loader's own warnings would double the one
// warning a broken app state deserves.
std::unique_ptr<ostrel::JSONObject> read_object(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return nullptr;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return nullptr;
    const std::string content = text.str();  // the parser keeps a reference to it
    try {
        ostrel::json_parser parser(content);
        return parser.parse_root_object();
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

bool AppState::load(const std::string& path) {
    if (!ostrel::file_exists(path)) return false;
    const std::unique_ptr<ostrel::JSONObject> json = read_object(path);
    if (!json) {
        ostrel::warning("could not read app state from '", ostrel::escape_control_bytes(path), "'. using defaults.");
        keep_unreadable(path);
        return false;
    }
    if (json->hasKey("snap")) snap = json->getBoolean("snap");
    if (json->hasKey("grid")) grid = clamp_float(json->getFloat("grid"), 1.0f, 1000.0f);
    if (json->hasKey("show_info")) show_info = json->getBoolean("show_info");
    if (json->hasKey("show_ops")) show_ops = json->getBoolean("show_ops");
    if (json->hasKey("fullscreen")) fullscreen = json->getBoolean("fullscreen");
    if (json->hasKey("midi_clock_out")) midi_clock_out = json->getBoolean("midi_clock_out");
    if (json->hasKey("midi_port")) midi_port = json->getString("midi_port");
    if (json->hasKey("midi_offset")) midi_offset = clamp_float(json->getFloat("midi_offset"), -100.0f, 100.0f);
    if (json->hasKey("osc")) osc = json->getBoolean("osc");
    if (json->hasKey("osc_port")) osc_port = read_port(*json, path);
    if (json->hasKey("osc_host")) osc_host = read_host(*json, path);
    ostrel::console("loaded app state from '", ostrel::escape_control_bytes(path), "'");
    return true;
}

bool AppState::save(const std::string& path) const {
    ostrel::JSONObject json;
    json.setBoolean("snap", snap);
    json.setFloat("grid", grid);
    json.setBoolean("show_info", show_info);
    json.setBoolean("show_ops", show_ops);
    json.setBoolean("fullscreen", fullscreen);
    json.setBoolean("midi_clock_out", midi_clock_out);
    json.setString("midi_port", midi_port);
    json.setFloat("midi_offset", midi_offset);
    json.setBoolean("osc", osc);
    json.setInt("osc_port", osc_port);
    json.setString("osc_host", osc_host);
    const std::string text = ostrel::format_json_object(json, 2, 0);

    // Written beside the old file and renamed over it, so a failed write keeps the old settings.
    // Something other than a file at the path (a device, say) is written in place, never replaced.
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    const bool replace = !std::filesystem::exists(status) || std::filesystem::is_regular_file(status);
    const std::string target = replace ? path + ".tmp" : path;
    bool written = false, opened = false;
    {
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (out) {
            opened = true;
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            out.flush();
            written = out.good();
        }
    }
    if (replace && written) {
        std::filesystem::rename(target, path, error);
        written = !error;
    }
    if (replace && opened && !written) std::filesystem::remove(target, error);
    if (!written) ostrel::warning("could not save app state to '", ostrel::escape_control_bytes(path), "'");
    return written;
}
