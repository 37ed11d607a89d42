// Shapes and colour: a black square on white, a red circle, and a green triangle with a blue
// outline picked in the HSB colour mode.
#include "ostrel.h"

using namespace ostrel;

void settings() { size(400, 300); }

void draw() {
    background(255);  // one number is a gray level: 0 black, 255 white
    fill(0);
    stroke(255);
    strokeWeight(2);
    rect(40, 40, 100, 100);

    noStroke();
    fill(255, 0, 0);  // three numbers are red, green and blue
    circle(280, 90, 100);

    colorMode(HSB, 360, 100, 100);  // hue in degrees, saturation and brightness in percent
    fill(120, 100, 100);
    stroke(color(240, 100, 100));  // color() packs a colour to keep or pass around
    strokeWeight(6);
    triangle(60, 270, 220, 270, 140, 180);
    colorMode(RGB, 255);
}
