/*
 * Feeds byte buffers to the audio file reader and the WAV decoder and checks what comes back. The
 * reader recognises the kind from the first bytes, keeps its own copy and hands out a decoder that
 * counts in frames, while samples are interleaved floats. WAV input is made on the spot through a
 * temporary file, and the MP3 comes from a fixture. One test then alters a WAV header to claim
 * more data than it has.
 */
#include "audio/AudioFileReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/WavWriter.h"
#include "audio/audio_decoding.h"
#include "support/log_capture.h"

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// A file that can't be opened gives an empty vector and no error, so callers reading a fixture
// have to check for that.
std::vector<uint8_t> read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A stereo float WAV written with the project's writer: left i, right -i.
std::vector<uint8_t> stereo_wav(int frames, uint32_t rate) {
    // A writable array and not a literal, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/reader_test_XXXXXX";
    const fs::path dir = mkdtemp(pattern);
    const fs::path file = dir / "s.wav";
    std::vector<float> samples;
    for (int i = 0; i < frames; ++i) {
        samples.push_back(static_cast<float>(i));
        samples.push_back(-static_cast<float>(i));
    }
    ostrel::WavWriter w;
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and can't be used
    // in a function that returns one.
    EXPECT_TRUE(w.open(file.string(), 2, rate));
    // The count is in frames: the vector holds twice as many floats.
    EXPECT_EQ(w.write(samples.data(), frames), static_cast<uint64_t>(frames));
    EXPECT_TRUE(w.close());
    auto bytes = read_bytes(file);
    fs::remove_all(dir);
    return bytes;
}

// The size is passed in because some texts contain zero bytes; measuring the string would stop
// after "RIFF".
std::vector<uint8_t> bytes_of(const char* text, size_t size) { return std::vector<uint8_t>(text, text + size); }

TEST(AudioFileReader, RecognisesTheKindFromTwelveBytes) {
    // A RIFF/WAVE header gives type 1, an ID3 tag or an MPEG frame sync type 2, anything else 0.
    // The sync is eleven set bits: FF FB has them, FF DF lacks the last. Eleven bytes are refused
    // before any of this.
    struct Case {
        std::vector<uint8_t> bytes;
        int type;
        const char* error;
    } cases[] = {
        {bytes_of("RIFF\0\0\0\0WAV", 11), 0, "@AudioFileReader: invalid memory buffer"},
        {bytes_of("RIFF\0\0\0\0WAVE", 12), 1, "@AudioFileReader: error opening in-memory buffer"},
        {bytes_of("RIFF\0\0\0\0AVI ", 12), 0, "@AudioFileReader: unknown in-memory file type"},
        {bytes_of("ID3 and then nothing", 20), 2, "@AudioFileReader: error opening in-memory buffer"},
        {bytes_of("\xFF\xFB junk junk", 12), 2, "@AudioFileReader: error opening in-memory buffer"},
        {bytes_of("\xFF\xDF junk junk", 12), 0, "@AudioFileReader: unknown in-memory file type"},
        {bytes_of("hello, world", 12), 0, "@AudioFileReader: unknown in-memory file type"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        AudioFileReader file;
        EXPECT_FALSE(file.open_from_memory(c.bytes.data(), c.bytes.size()));
        EXPECT_THAT(log.errors(), ElementsAre(c.error)) << c.bytes.size();
        // A recognised kind stays in type even though opening failed, while the reader, the open
        // flag and the copied bytes are all reset.
        EXPECT_EQ(file.type, c.type);
        EXPECT_FALSE(file.is_open);
        EXPECT_EQ(file.reader, nullptr);
        EXPECT_TRUE(file.file_bytes.empty());
        // Zero capacity shows that the copy's memory was given back, not merely marked as empty.
        EXPECT_EQ(file.file_bytes.capacity(), 0u);
    }
    LogCapture log;
    AudioFileReader file;
    EXPECT_FALSE(file.open_from_memory(nullptr, 100));
    EXPECT_THAT(log.errors(), ElementsAre("@AudioFileReader: invalid memory buffer"));
}

TEST(AudioFileReader, ReadsWavFromItsOwnCopy) {
    auto bytes = std::make_unique<std::vector<uint8_t>>(stereo_wav(100, 44100));
    AudioFileReader file;
    ASSERT_TRUE(file.open_from_memory(bytes->data(), bytes->size()));
    bytes.reset();  // the caller's buffer may go at once
    EXPECT_EQ(file.type, AudioFileReader::TYPE_WAV);
    AudioFileReader::Reader* d = file.decoder();
    EXPECT_EQ(d->channels(), 2);
    EXPECT_EQ(d->sample_rate(), 44100);
    EXPECT_EQ(d->total_frames(), 100);
    std::vector<float> out(2 * 60);
    EXPECT_EQ(d->read(60, out.data()), 60);
    // Index 2 * 59 is the left sample of the last frame read, and the one after it is the right.
    EXPECT_EQ(out[2 * 59], 59.0f);
    EXPECT_EQ(out[2 * 59 + 1], -59.0f);
    EXPECT_EQ(d->position(), 60);
    EXPECT_FALSE(d->at_end());
    // Only 100 - 60 = 40 frames are left, so the read comes back short and the end is reached. The
    // seek afterwards makes the stream readable again.
    EXPECT_EQ(d->read(60, out.data()), 40);
    EXPECT_TRUE(d->at_end());
    EXPECT_TRUE(d->seek(10));
    EXPECT_EQ(d->read(1, out.data()), 1);
    EXPECT_EQ(out[0], 10.0f);
    EXPECT_FALSE(d->seek(-1));
    EXPECT_TRUE(d->rewind());
    EXPECT_EQ(d->position(), 0);

    // A second open is refused without a word; the first file stays open.
    LogCapture log;
    const auto other = stereo_wav(5, 8000);
    EXPECT_FALSE(file.open_from_memory(other.data(), other.size()));
    EXPECT_THAT(log.errors(), IsEmpty());
    EXPECT_EQ(file.decoder()->total_frames(), 100);

    file.close();
    EXPECT_FALSE(file.is_open);
    EXPECT_EQ(file.reader, nullptr);
    EXPECT_TRUE(file.file_bytes.empty());
}

TEST(AudioFileReader, Mp3FromMemoryKnowsItsLength) {
    const auto bytes = read_bytes(fs::path(OSTREL_TEST_DATA_DIR) / "audio/fixtures/tone.mp3");
    ASSERT_FALSE(bytes.empty());
    AudioFileReader file;
    ASSERT_TRUE(file.open_from_memory(bytes.data(), bytes.size()));
    EXPECT_EQ(file.type, AudioFileReader::TYPE_MP3);
    AudioFileReader::Reader* d = file.decoder();
    EXPECT_EQ(d->channels(), 1);
    EXPECT_EQ(d->sample_rate(), 44100);
    const int total = d->total_frames();
    // 44100 / 4 = 11025 frames.
    EXPECT_EQ(total, 11025);      // a quarter second: the encoder's delay and padding are not counted
    EXPECT_EQ(d->position(), 0);  // the count's scan rewound the stream
    std::vector<float> out(static_cast<size_t>(total) + 100);
    // Asks for 100 frames more than there are. The spare floats stay 0 and don't affect the peak.
    EXPECT_EQ(d->read(total + 100, out.data()), total);
    EXPECT_TRUE(d->at_end());
    float peak = 0.0f;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    EXPECT_NEAR(peak, 0.5f, 0.1f);
}

// A header that claims far more frames than the bytes hold must not size the allocation.
TEST(AudioDecoding, WavClaimingHugeDataGivesTheFramesItHolds) {
    auto bytes = stereo_wav(10, 8000);
    // The - 1 drops the literal's closing zero, so just the four letters are matched. The chunk's
    // size field follows them, hence at + 4 below.
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin("data"), std::end("data") - 1);
    ASSERT_NE(at, bytes.end());
    // At 8 bytes for a stereo float frame this claims 268435454 frames where 10 exist.
    const uint32_t claimed = 0x7FFFFFF0;
    std::memcpy(&*(at + 4), &claimed, 4);
    const ostrel::DecodedAudio decoded = ostrel::decode_wav_memory(bytes.data(), bytes.size());
    ASSERT_NE(decoded.samples, nullptr);
    EXPECT_EQ(decoded.channels, 2u);
    EXPECT_EQ(decoded.sample_rate, 8000u);
    EXPECT_EQ(decoded.frames, 10u);
    // Index 19 is the right sample of frame 9, the last one. The caller owns the samples and must
    // hand them to free_decoded_samples.
    EXPECT_EQ(decoded.samples[19], -9.0f);
    ostrel::free_decoded_samples(decoded.samples);
}

}  // namespace
