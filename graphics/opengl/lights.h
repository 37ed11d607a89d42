#pragma once
// Lights and material of a drawing context. The operations only fill the context's LightState;
// lit shapes carry snapshots of it to the renderer. Positions and directions are taken into view
// space with the camera current when the light is defined, so the model matrix never moves lights.

namespace ostrel {

class PGraphics;

namespace lighting {

enum LightType { AMBIENT = 0, DIRECTIONAL = 1, POINT = 2, SPOT = 3 };

void lights(PGraphics& g);
void no_lights(PGraphics& g);
void ambient_light(PGraphics& g, float r, float gr, float b, float x, float y, float z);
void directional_light(PGraphics& g, float r, float gr, float b, float nx, float ny, float nz);
void point_light(PGraphics& g, float r, float gr, float b, float x, float y, float z);
void spot_light(PGraphics& g, float r, float gr, float b, float x, float y, float z, float nx, float ny, float nz,
                float angle, float concentration);
void light_falloff(PGraphics& g, float constant, float linear, float quadratic);
void light_specular(PGraphics& g, float r, float gr, float b);
void ambient(PGraphics& g, float r, float gr, float b);
void specular(PGraphics& g, float r, float gr, float b);
void emissive(PGraphics& g, float r, float gr, float b);
void shininess(PGraphics& g, float shine);

}  // namespace lighting
}  // namespace ostrel
