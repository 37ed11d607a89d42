#pragma once
// Kept triangles copied once into buffers of the OpenGL renderer's own, as flat records and
// their triangles' indices, and drawn from there: a draw of a copy gives its move and transform
// id as its one instance's attribute, and the vertex stage moves each position by the same float
// add the upload did, so a kept shape drawn moved writes no vertex and no index a frame.
//
// A copy is written once into room never read before, so no draw still in flight reads what is
// written; when the room runs out, both buffers get new storage (the driver keeps the old one
// for the draws that read it) and the copies drawn from then on are written again. Main (GL)
// thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/UShape.h"
#include "graphics/viewport_edges.h"

namespace ostrel {

class KeptCopies {
  public:
    // Where a copy lies: its first vertex and first index in the buffers, and its index count.
    struct Place {
        uint32_t base_vertex = 0;
        uint32_t first_index = 0;
        uint32_t index_count = 0;
    };
    // How a shape's triangles are drawn from its kept vertices: as a fan of them, and where a
    // colour fill is drawn through a white texel, that texel's coordinates (else nullptr).
    struct Form {
        bool fan = false;
        const float* texel = nullptr;
    };

    KeptCopies();
    ~KeptCopies();
    KeptCopies(const KeptCopies&) = delete;
    KeptCopies& operator=(const KeptCopies&) = delete;

    // The buffers and their vertex array: the flat record's attributes (set_layout, over the
    // vertex buffer bound), the index buffer, and the move with its transform id (attribute 6,
    // one record an instance) from moves, a buffer of 16-byte records.
    void create(void (*set_layout)(), uint32_t moves);
    void destroy();
    uint32_t vertex_array() const { return array; }

    // A flush: begin, then for each kept shape to draw from a copy, use; then place, which
    // writes the copies that are new (or whose storage was replaced), after which each used
    // copy's place holds.
    void begin();
    // The copy to draw kept from in form, or nullptr where this flush already draws it in
    // another form (it is then drawn from the upload).
    const KeptCopy* use(const KeptShape& kept, const Form& form);
    void place();
    Place place_of(const KeptCopy* copy) const;
    // Its index count, known from use on.
    uint32_t index_count_of(const KeptCopy* copy) const;
    // The bounds of the positions of each group of GROUP_TRIANGLES triangles of a copy in turn
    // (its last group may hold fewer), for drawing only the groups of a shape that straddles an
    // edge of the viewport that do not lie wholly beyond it.
    static constexpr uint32_t GROUP_TRIANGLES = 8;
    const std::vector<ViewportEdges::Box>& groups_of(const KeptCopy* copy) const;
    // The bounds of each span of SPAN_GROUPS groups in turn: a span wholly inside or beyond is
    // so for each of its groups, which need not be tested one by one.
    static constexpr uint32_t SPAN_GROUPS = 8;
    const std::vector<ViewportEdges::Box>& spans_of(const KeptCopy* copy) const;

    // The bytes written into the buffers, for the frame's upload figure.
    uint64_t take_written_bytes();
    // How often the buffers were given new storage.
    uint64_t storage_count() const { return renewals; }
    // The bytes of the buffers' storage.
    uint64_t allocated_bytes() const { return uint64_t{vertex_room} * sizeof(FlatVertex) + uint64_t{index_room} * 4; }

  private:
    struct Book;
    struct Copy;
    void renew_storage(uint64_t vertices, uint64_t indices);
    void write(const std::vector<Copy*>& copies);

    std::shared_ptr<Book> book;
    uint32_t array = 0;
    uint32_t vertex_buffer = 0;
    uint32_t index_buffer = 0;
    uint32_t vertex_room = 0;
    uint32_t index_room = 0;
    uint32_t vertex_end = 0;
    uint32_t index_end = 0;
    uint64_t written_bytes = 0;
    uint64_t renewals = 0;
    // This flush's copies, and those of them still to write.
    std::vector<Copy*> used;
    std::vector<Copy*> unwritten;
    uint64_t used_vertices = 0;
    uint64_t used_indices = 0;
};

}  // namespace ostrel
