/*
 * Runs the shared wav_recorder through a take and mends takes whose header no longer matches their
 * data. Starting refuses a folder that links out of the project, creates the folder, picks an
 * unused time-stamped name and opens the recorder; stopping closes it first and then reads its
 * counters for the report. When the folder around a running take is renamed, the recorder is given
 * the new path. Repair works on the files themselves through a descriptor and passes over the take
 * still being recorded.
 */
#include "app/shell/recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "app/shell/WavRecorder.h"
#include "app/shell/project_editor_state.h"
#include "app/shell/sample_library.h"
#include "audio/WavWriter.h"
#include "runtime/logging.h"
#include "util/files.h"
#include "util/formatting.h"

namespace fs = std::filesystem;

bool links_out_of(const std::string& folder, const std::string& within) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a real folder, or one that does not exist yet,
    // is settled here as not leading out.
    if (within.empty() || !fs::is_symlink(fs::symlink_status(folder, ec))) return false;
    const fs::path target = fs::canonical(folder, ec);
    std::error_code within_error;
    const fs::path boundary = fs::canonical(within, within_error);
    // A link that cannot be resolved, such as a dangling one, counts as leading out, so callers
    // refuse it rather than act on an unknown place.
    return ec || within_error || !path_lies_within(target, boundary);
}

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
        // strftime leaves the buffer unspecified when it returns 0, hence the reset. The name is
        // then just ".wav", or "-2.wav" if that is taken.
        stamp[0] = '\0';
    }
    fs::path candidate = base / (std::string(stamp) + ".wav");
    // symlink_status makes even a dangling link count as taken. A second take begun within the
    // same second gets the same stamp with "-2" after it.
    for (int k = 2; fs::exists(fs::symlink_status(candidate, ec)); ++k) {
        candidate = base / (std::string(stamp) + "-" + std::to_string(k) + ".wav");
    }
    return candidate.string();
}

bool start_recording(const std::string& folder, uint32_t sample_rate, const std::string& within, std::string* reason) {
    const auto fail = [&](const std::string& why) {
        if (reason != nullptr) *reason = why;
        return false;
    };
    const std::string shown = ostrel::escape_control_bytes(folder);
    // A project handed over with such a link would have the recorder write outside it.
    if (links_out_of(folder, within)) {
        ostrel::warning("not recording into '", shown, "': it is a link leading out of the project");
        return fail("the recordings folder links outside the project");
    }
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        ostrel::warning("could not create folder '", shown, "': ", ec.message());
        return fail(ec.message());
    }
    if (sample_rate == 0) {
        ostrel::warning("no audio device, nothing to record");
        return fail("no audio device");
    }
    const std::string path = recording_path(folder);
    std::string why;
    if (!wav_recorder.open(path, sample_rate, &why)) return fail(why);
    ostrel::console("RECORD on: '", ostrel::escape_control_bytes(path), "'");
    return true;
}

bool stop_recording() {
    if (!wav_recorder.active()) {
        return false;
    }
    // The counters are read after the stop, so that the report describes the finished take.
    wav_recorder.stop();
    const uint32_t rate = wav_recorder.sample_rate;
    // Frames that never reached the file are not claimed as recorded, nor is the take's own
    // length hidden behind them.
    const uint64_t in_file = wav_recorder.frames_in_file();
    const uint64_t missing = wav_recorder.frames_dropped + wav_recorder.frames_lost;
    // With 2880000 frames in the file at 48000 Hz, 2880000 written and 48000 dropped, the text
    // becomes "00:01:00 of a 00:01:01 take, 48000 frames lost".
    std::string length = recorded_time(in_file, rate);
    if (missing > 0)
        length += " of a " + recorded_time(wav_recorder.frames_written + wav_recorder.frames_dropped, rate) +
                  " take, " + std::to_string(missing) + " frames lost";
    ostrel::console("RECORD off: '", ostrel::escape_control_bytes(wav_recorder.path), "' ( ", length, " )");
    report_status("RECORD OFF");
    return true;
}

void follow_renamed_folder(const std::string& from, const std::string& to) {
    if (!wav_recorder.active()) return;
    std::error_code ec;
    // absolute and lexically_normal work on the path's text, so `from` need not exist any more
    // once the rename is done.
    const fs::path old_root = fs::absolute(from, ec).lexically_normal();
    const fs::path take(wav_recorder.path);
    if (ec || !path_lies_within(take, old_root)) return;
    // The part below the old folder is kept: with "/p/a.tarnwick" renamed to "/p/b.tarnwick", a
    // take at "/p/a.tarnwick/takes/x.wav" becomes "/p/b.tarnwick/takes/x.wav".
    wav_recorder.rename((fs::absolute(to, ec).lexically_normal() / take.lexically_relative(old_root)).string());
}

std::string recorded_time(uint64_t frames, uint32_t rate) {
    // Part seconds are dropped, and a rate of 0 gives "00:00:00" instead of a division by zero.
    // 178800000 frames at 48000 Hz are 3725 s, shown as "01:02:05".
    const uint64_t seconds = rate == 0 ? 0 : frames / rate;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

namespace {

// Put together byte by byte, so neither the host's byte order nor the alignment of `at` matters.
// Four readable bytes must stand there.
uint32_t le32(const unsigned char* at) {
    return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}
uint16_t le16(const unsigned char* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

// Whether the bytes from `at` to the end are whole chunks (ids of printable ASCII): a file that
// holds more after its data is well formed, not cut off.
bool whole_chunks_follow(int fd, uint64_t at, uint64_t end) {
    while (at + 8 <= end) {
        unsigned char header[8];
        if (::pread(fd, header, 8, static_cast<off_t>(at)) != 8) return false;
        for (int i = 0; i < 4; ++i)
            if (header[i] < 0x20 || header[i] > 0x7E) return false;
        const uint32_t size = le32(header + 4);
        // Chunks are padded to an even length that their size does not count: a size of 5 moves on
        // by 8 + 5 + 1 = 14. The sum is 64-bit, so a huge size cannot wrap round and land on the
        // end.
        at += 8 + uint64_t{size} + (size & 1);
    }
    // A last chunk that claims more than the file holds overshoots `end`, and a few stray bytes
    // fall short of it; neither passes as whole chunks.
    return at == end;
}

// Shows hundredths, so that a gap shorter than a second still appears in the repair message. The
// caller has checked that rate is above 0.
std::string seconds_text(uint64_t frames, uint32_t rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(frames) / rate);
    return text;
}

}  // namespace

bool repair_recording(const std::string& path) {
    // O_NOFOLLOW makes the open fail when the name itself is a link, so a repair never rewrites a
    // file through one.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    unsigned char head[512];
    const ssize_t got = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? ::pread(fd, head, sizeof head, 0) : -1;
    bool repaired = false;
    // Only what this recorder writes: RIFF, "fmt " with IEEE float (or extensible) 32-bit frames,
    // and the data chunk last, within the first bytes.
    if (got >= 44 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0) {
        uint32_t block = 0, rate = 0;
        uint64_t data_pos = 0, declared = 0;
        // Walks the chunks after the 12-byte RIFF header, as far as the bytes read into `head` go.
        // It ends at "data", so "fmt " has to come earlier; otherwise block stays 0 and the file
        // is left as it is.
        for (size_t at = 12; at + 8 <= static_cast<size_t>(got);) {
            const uint32_t size = le32(head + at + 4);
            // The furthest field read is the two-byte sample width at at + 22, which the at + 24
            // check keeps within the bytes read.
            if (std::memcmp(head + at, "fmt ", 4) == 0 && size >= 16 && at + 24 <= static_cast<size_t>(got)) {
                const uint16_t format = le16(head + at + 8);
                if ((format == 3 || format == 0xFFFE) && le16(head + at + 22) == 32) {
                    rate = le32(head + at + 12);
                    block = le16(head + at + 20);
                }
            } else if (std::memcmp(head + at, "data", 4) == 0) {
                data_pos = at + 8;
                declared = size;
                break;
            }
            at += 8 + uint64_t{size} + (size & 1);
        }
        const uint64_t file_size = static_cast<uint64_t>(info.st_size);
        // The recorder stops short of what a header can tell of; a file holding more is none of
        // its takes, and cutting it to fit would lose the rest.
        if (block > 0 && rate > 0 && data_pos > 0 && file_size >= data_pos &&
            file_size - data_pos <= ostrel::WavWriter::riff_data_limit) {
            // The division drops a part frame: with 8-byte frames, 803 bytes after data_pos give
            // 100 frames and 800 bytes, so the last 3 are cut.
            const uint64_t frames = (file_size - data_pos) / block;
            const uint64_t bytes = frames * block;
            const uint64_t after = data_pos + declared + (declared & 1);
            // When the declared size reaches or passes the end of the file nothing can follow the
            // data, and the chunk check is skipped; a size that is too large is then lowered to
            // what is there.
            const bool more_chunks = declared < file_size - data_pos && whole_chunks_follow(fd, after, file_size);
            if (bytes != declared && !more_chunks) {
                // The cut comes first, and if it fails the header is not touched.
                if (::ftruncate(fd, static_cast<off_t>(data_pos + bytes)) == 0 &&
                    ostrel::write_wav_sizes(fd, data_pos, bytes)) {
                    ostrel::console("repaired recording '", ostrel::escape_control_bytes(path), "': its header gave ",
                                    seconds_text(declared / block, rate), " s, it holds ", seconds_text(frames, rate),
                                    " s ( the recording was cut off )");
                    repaired = true;
                } else {
                    ostrel::warning("could not repair recording '", ostrel::escape_control_bytes(path),
                                    "': ", ostrel::system_reason(errno));
                }
            }
        }
    }
    ::close(fd);
    return repaired;
}

void repair_recordings(const std::string& folder, const std::string& within) {
    // The repair rewrites files: through such a link it would change takes that are no part of
    // the project.
    if (links_out_of(folder, within)) {
        ostrel::warning("not repairing recordings in '", ostrel::escape_control_bytes(folder),
                        "': it is a link leading out of the project");
        return;
    }
    std::error_code error;
    fs::directory_iterator it(folder, error);
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        std::error_code status_error;
        // is_regular_file follows links, so a link to a file passes here and is turned away by the
        // O_NOFOLLOW in repair_recording. The extension is compared with its case, so ".WAV" is
        // passed over.
        if (it->path().extension() != ".wav" || !it->is_regular_file(status_error)) continue;
        // The running take's header may lag behind its data; cutting the file or rewriting its
        // sizes now would interfere with the recorder.
        if (wav_recorder.active() && fs::equivalent(it->path(), wav_recorder.path, status_error)) continue;
        // The result is not used, so a file that cannot be repaired does not keep the rest from
        // their turn.
        repair_recording(it->path().string());
    }
}
