#include "app/shell/recording.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "app/shell/WavRecorder.h"
#include "app/shell/project_editor_state.h"
#include "runtime/logging.h"

namespace fs = std::filesystem;

std::string recording_path(const std::string& folder) {
    std::error_code ec;
    fs::path base = fs::absolute(fs::path(folder), ec);
    if (ec) {
        base = fs::path(folder);
    }
    base = base.lexically_normal();
    char stamp[64] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr || std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local) == 0) {
        stamp[0] = '\0';
    }
    fs::path candidate = base / (std::string(stamp) + ".wav");
    for (int k = 2; fs::exists(fs::symlink_status(candidate, ec)); ++k) {
        candidate = base / (std::string(stamp) + "-" + std::to_string(k) + ".wav");
    }
    return candidate.string();
}

bool start_recording(const std::string& folder, uint32_t sample_rate) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        ostrel::warning("could not create folder '", folder, "': ", ec.message());
        return false;
    }
    if (sample_rate == 0) {
        ostrel::warning("no audio device, nothing to record");
        return false;
    }
    const std::string path = recording_path(folder);
    if (!wav_recorder.open(path, sample_rate)) {
        return false;
    }
    ostrel::console("RECORD on: '", path, "'");
    return true;
}

bool stop_recording() {
    if (!wav_recorder.active()) {
        return false;
    }
    wav_recorder.stop();
    // Frames that never reached the file are not claimed as recorded.
    const uint64_t seconds =
        wav_recorder.sample_rate == 0 ? 0 : wav_recorder.frames_in_file() / wav_recorder.sample_rate;
    char duration[32];
    std::snprintf(duration, sizeof duration, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    ostrel::console("RECORD off: '", wav_recorder.path, "' ( ", duration, " )");
    report_status("RECORD OFF");
    return true;
}
