// A table and a JSON file from the data folder: a bar per row of rainfall.csv, in the colours
// that style.json names, the highest bar in its own colour.
#include <memory>

#include "ostrel.h"

using namespace ostrel;

namespace {
std::unique_ptr<Table> rainfall;
std::unique_ptr<JSONObject> style;

uint32_t color_of(const std::string& key) {
    const JSONArray* rgb = style->getJSONArray(key);  // owned by the object
    if (rgb == nullptr) return color(0);
    return color(rgb->getInt(0), rgb->getInt(1), rgb->getInt(2));
}
}  // namespace

void settings() { size(400, 300); }

void setup() {
    rainfall = loadTable("rainfall.csv", "header");
    style.reset(loadJSONObject("style.json"));
}

void draw() {
    background(255);
    if (rainfall == nullptr || style == nullptr) return;
    int highest = 0;
    for (int row = 0; row < rainfall->getRowCount(); ++row) {
        if (rainfall->getInt(row, "millimetres") > rainfall->getInt(highest, "millimetres")) highest = row;
    }
    noStroke();
    for (int row = 0; row < rainfall->getRowCount(); ++row) {
        const float mm = rainfall->getFloat(row, "millimetres");
        fill(row == highest ? color_of("highest") : color_of("bar"));
        rect(40 + row * 90, 280 - 2 * mm, 60, 2 * mm);  // 2 pixels a millimetre, from the bottom
    }
    fill(0);
    text(style->getString("title"), 40, 20);
}
