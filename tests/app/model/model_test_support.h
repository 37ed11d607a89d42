#pragma once
// Entities read from the tests' own JSON text, and the parameters of their tweak pages.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/model/TweakParameter.h"
#include "documents/JSONObject.h"
#include "documents/json_parser.h"

// The text must hold a JSON object.
inline ostrel::JSONObject parse(const std::string& text) { return *ostrel::json_parser(text).parse_root_object(); }

// The parameter of that name on a page; the test fails where the page has none.
inline TweakParameter find(std::vector<TweakParameter> page, const std::string& name) {
    for (TweakParameter& p : page)
        if (p.name == name) return p;
    ADD_FAILURE() << "no parameter " << name;
    return {};
}
