#pragma once
// How every vertex stage of the built-in programs 0 to 8 picks its model matrix: transform id 0
// is u_model_matrix, id k the Transforms block's matrix k - 1. A string literal, so that the
// sources put together with it stay constants.

#define OSTREL_GLSL_MODEL_MATRIX                                \
    "uniform mat4 u_model_matrix;\n"                            \
    "layout(std140) uniform Transforms {\n"                     \
    "    mat4 uModel[256];\n"                                   \
    "};\n"                                                      \
    "mat4 model_matrix(uint id) {\n"                            \
    "    return id == 0u ? u_model_matrix : uModel[id - 1u];\n" \
    "}\n"
