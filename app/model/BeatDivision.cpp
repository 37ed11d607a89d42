/*
 * Builds the two tables of beat lengths on first use and returns references to the same tables on
 * later calls.
 */
#include "app/model/BeatDivision.h"

const std::vector<BeatDivision>& beat_lengths() {
    static const std::vector<BeatDivision> table = [] {
        const std::vector<BeatDivision> positive = {
            {"1/16", 0.0625}, {"1/8", 0.125}, {"1/6", 1.0 / 6.0}, {"1/4", 0.25}, {"1/3", 1.0 / 3.0}, {"1/2", 0.5},
            {"1", 1.0},       {"2", 2.0},     {"3", 3.0},         {"4", 4.0},    {"6", 6.0},         {"8", 8.0},
            {"12", 12.0},     {"16", 16.0},   {"24", 24.0},       {"32", 32.0},  {"64", 64.0},
        };
        std::vector<BeatDivision> rows;
        // Walking backwards keeps the whole table ascending: row 0 is "-64", row 16 "-1/16", row
        // 17 "1/16" and row 33 "64", with no zero between.
        for (auto it = positive.rbegin(); it != positive.rend(); ++it) rows.push_back({"-" + it->label, -it->beats});
        rows.insert(rows.end(), positive.begin(), positive.end());
        return rows;
    }();
    return table;
}

const std::vector<BeatDivision>& sync_divisions() {
    static const std::vector<BeatDivision> table = {
        {"1/16", 0.0625}, {"1/8", 0.125}, {"1/4", 0.25}, {"1/2", 0.5}, {"1", 1.0}, {"2", 2.0}, {"4", 4.0},
    };
    return table;
}
