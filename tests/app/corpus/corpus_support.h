#pragma once
// A corpus of small projects that together use every entity kind and setting the project format
// holds, what a performer changes while one plays, and their rendering. The folders are
// committed; corpus_projects() writes them again.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// What the performer does at a moment of the render.
struct CorpusChange {
    enum Kind { PARAMETER, MASTER, BPM, PLAY, ALIGN, SOLO };
    float seconds = 0.0f;
    Kind kind = PARAMETER;
    // PARAMETER: the entity (any room) and its tweak parameter; SOLO: the room generator whose
    // room is entered and soloed (0: back to the top room, solo off).
    uint32_t id = 0;
    std::string parameter;
    float value = 0.0f;
};

struct CorpusProject {
    std::string name;
    float seconds = 0.5f;
    std::vector<CorpusChange> changes;
    // The project document and its samples; empty for a project kept elsewhere in the tree.
    std::string document;
    // Mono or stereo samples, as interleaved frames at `rate`.
    struct Sample {
        std::string name;
        uint32_t channels = 1;
        uint32_t rate = 8000;
        std::vector<float> frames;
    };
    std::vector<Sample> samples;
};

std::vector<CorpusProject> corpus_projects();
// Writes a project's folder (project.json and samples/) as the committed one is.
void write_corpus_project(const CorpusProject& project, const std::filesystem::path& folder);
// The SHA-256 of the interleaved 32-bit float stereo frames (the data of the WAV file the
// offline render writes) of the project at `folder`, rendered as the offline render does in
// blocks of `buffer` frames at `rate` for the project's seconds, with its changes made between
// blocks. Empty when the project does not open.
std::string render_corpus_project(const CorpusProject& project, const std::filesystem::path& folder, uint32_t rate,
                                  uint32_t buffer);
