#pragma once
// The built-in scales and root names. Scales are stored by name in files and by index in
// memory; names compare exactly (case-sensitive).

#include <cstdint>
#include <string>
#include <vector>

struct TarnwickScale {
    std::string name;
    std::vector<uint8_t> intervals;
};

const std::vector<TarnwickScale>& scale_table();
const std::vector<std::string>& root_names();

int32_t scale_index(const std::string& name);
int32_t root_index(const std::string& name);
