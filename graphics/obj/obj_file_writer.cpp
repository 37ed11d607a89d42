/*
 * Writes the captured triangles and lines as OBJ text, replacing the file's former content. OBJ
 * refers to vertices by their place in the file, counted from 1, so the triangle corners must come
 * before the line ends: the index sums at the end rely on it.
 */
#include "graphics/obj/obj_file_writer.h"

#include <fstream>
#include <locale>

#include "graphics/obj/PGraphicsOBJ.h"
#include "runtime/logging.h"

namespace ostrel {

namespace {

// The three colour values after the position are a common extension of the format; alpha is not
// written.
void write_vertex(std::ostream& out, const float* p, const float* color) {
    out << "v " << static_cast<double>(p[0]) << ' ' << static_cast<double>(p[1]) << ' ' << static_cast<double>(p[2])
        << ' ' << static_cast<double>(color[0]) << ' ' << static_cast<double>(color[1]) << ' '
        << static_cast<double>(color[2]) << '\n';
}

}  // namespace

void write_obj_file(const PGraphicsOBJ& graphics) {
    std::ofstream out(graphics.filename, std::ios::out | std::ios::trunc);
    if (!out.is_open()) {
        error("PGraphicsOBJ: unable to open file ", graphics.filename);
        return;
    }
    // The decimal point is a full stop whatever the user's locale.
    out.imbue(std::locale::classic());
    const size_t faces = graphics.triangles.size();
    const size_t lines = graphics.lines.size();
    out << "# OBJ export from Ostrel\n";
    out << "# faces: " << faces << " lines: " << lines << '\n';
    for (const CapturedTriangle& t : graphics.triangles) {
        for (int corner = 0; corner < 3; ++corner) write_vertex(out, t.positions[corner], t.colors[corner]);
    }
    for (const CapturedLine& l : graphics.lines) {
        write_vertex(out, l.positions[0], l.color);
        write_vertex(out, l.positions[1], l.color);
    }
    // Same order as the corners above, so a corner's normal has the same number as its vertex.
    for (const CapturedTriangle& t : graphics.triangles) {
        for (int corner = 0; corner < 3; ++corner) {
            out << "vn " << static_cast<double>(t.normals[corner][0]) << ' '
                << static_cast<double>(t.normals[corner][1]) << ' ' << static_cast<double>(t.normals[corner][2])
                << '\n';
        }
    }
    for (size_t t = 0; t < faces; ++t) {
        // Triangle t = 1 gives a = 4 and the line f 4//4 5//5 6//6, with no texture index between
        // the slashes.
        const size_t a = 3 * t + 1;
        out << "f " << a << "//" << a << ' ' << a + 1 << "//" << a + 1 << ' ' << a + 2 << "//" << a + 2 << '\n';
    }
    for (size_t j = 0; j < lines; ++j) {
        // Line ends are numbered after all triangle corners: with 2 faces, line j = 1 starts at 6
        // + 2 + 1 = 9.
        const size_t s = 3 * faces + 2 * j + 1;
        out << "l " << s << ' ' << s + 1 << '\n';
    }
}

}  // namespace ostrel
