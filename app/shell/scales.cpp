/*
 * Serves two fixed tables, scales as semitone offsets from a root and the twelve root names, and
 * finds an entry's index by exact comparison from the front. Both tables are built on the first
 * call and then shared by reference.
 */
#include "app/shell/scales.h"

const std::vector<TarnwickScale>& scale_table() {
    // The position here is the index that scale_index returns, so inserting or reordering entries
    // changes what an index already held means. MAJOR, for example, is 3.
    static const std::vector<TarnwickScale> table = {
        {"CHROMATIC", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"FIFTH", {0, 7}},
        {"OCTAVE", {0}},
        {"MAJOR", {0, 2, 4, 5, 7, 9, 11}},
        {"MINOR", {0, 2, 3, 5, 7, 8, 10}},
        {"HARMONIC_MINOR", {0, 2, 3, 5, 7, 8, 11}},
        {"DORIAN", {0, 2, 3, 5, 7, 9, 10}},
        {"PHRYGIAN", {0, 1, 3, 5, 7, 8, 10}},
        {"LYDIAN", {0, 2, 4, 6, 7, 9, 11}},
        {"MIXOLYDIAN", {0, 2, 4, 5, 7, 9, 10}},
        {"MAJOR_PENTATONIC", {0, 2, 4, 7, 9}},
        {"MINOR_PENTATONIC", {0, 3, 5, 7, 10}},
        {"BLUES", {0, 3, 5, 6, 7, 10}},
        {"WHOLE_TONE", {0, 2, 4, 6, 8, 10}},
        {"DIMINISHED", {0, 3, 6, 9}},
        {"MAJOR_CHORD", {0, 4, 7}},
        {"MINOR_CHORD", {0, 3, 7}},
        {"MAJOR_CHORD_7", {0, 4, 7, 11}},
        {"MINOR_CHORD_7", {0, 3, 7, 10}},
    };
    return table;
}

const std::vector<std::string>& root_names() {
    static const std::vector<std::string> names = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return names;
}

int32_t scale_index(const std::string& name) {
    const std::vector<TarnwickScale>& table = scale_table();
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].name == name) return static_cast<int32_t>(i);
    // Callers must check for -1 before indexing the table; "major" in lower case ends here.
    return -1;
}

// "D#" gives 3; flats such as "Eb" are not in the table and give -1.
int32_t root_index(const std::string& name) {
    const std::vector<std::string>& names = root_names();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int32_t>(i);
    return -1;
}
