#pragma once
// The OBJ capture renderer: a drawing context that writes what is drawn to a Wavefront OBJ file.
#include "graphics/obj/PGraphicsOBJ.h"
#include "graphics/obj/UShapeRendererOBJ.h"
#include "graphics/obj/obj_file_writer.h"
