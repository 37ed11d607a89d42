#pragma once
// A shape processor over a context of 200 x 100 pixels under its default camera, for the tests
// of what the processor makes of shapes.

#include <gtest/gtest.h>

#include "graphics/PGraphics.h"
#include "graphics/opengl/ShapeProcessor.h"

struct ShapeProcessorTest : ::testing::Test {
    ShapeProcessorTest() {
        graphics.width = 200;
        graphics.height = 100;
        graphics.reset_view();
        processor.graphics = &graphics;
    }
    ostrel::PGraphics graphics{true};
    ostrel::ShapeProcessor processor;
};
