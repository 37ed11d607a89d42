#include "graphics/opengl/kept_copies.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "graphics/driver_time.h"
#include "graphics/opengl/GLStateCache.h"
#include "graphics/opengl/gl_api.h"

namespace ostrel {

namespace {

// Room of a new storage at least, and at most what one flush draws from copies (further
// shapes are drawn from the upload): the room is twice what is in use, so a storage lasts for
// many flushes of new shapes.
constexpr uint64_t LEAST_VERTICES = 16384;
constexpr uint64_t LEAST_INDICES = 65536;
constexpr uint64_t FLUSH_VERTICES = 1u << 20;
constexpr uint64_t FLUSH_INDICES = 1u << 22;

// The triangles' indices of count kept vertices drawn in form: a fan's, one a vertex, or the
// kept ones.
uint32_t drawn_index_count(const KeptShape& kept, bool fan) {
    const uint32_t count = static_cast<uint32_t>(kept.vertices.size());
    if (fan) return count >= 3 ? (count - 2) * 3 : 0;
    const uint32_t n = kept.indices.empty() ? count : static_cast<uint32_t>(kept.indices.size());
    return n - n % 3;
}

// Maps count elements of size bytes from first of the buffer for writing: room no draw has
// read since the storage was made, so the driver need not wait for any.
void* map_unread(uint32_t buffer, uint32_t first, uint32_t count, size_t size) {
    DriverCall call;
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
    return glMapBufferRange(GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(first * size),
                            static_cast<GLsizeiptr>(count * size),
                            GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
}

void unmap(uint32_t buffer) {
    DriverCall call;
    glBindBuffer(GL_COPY_WRITE_BUFFER, buffer);
    glUnmapBuffer(GL_COPY_WRITE_BUFFER);
}

}  // namespace

struct KeptCopies::Book {
    // The flush in progress and the storage in use: a copy written into an older storage is
    // written again.
    uint64_t flush = 0;
    uint64_t storage = 0;
    // The room the living copies of the storage in use take.
    uint64_t live_vertices = 0;
    uint64_t live_indices = 0;
};

struct KeptCopies::Copy final : KeptCopy {
    Copy(std::shared_ptr<Book> b, const KeptShape& k) : book(std::move(b)), kept(&k) {}
    ~Copy() override { forget_room(); }
    // Gives its room up to the storage's count (it stays taken until the next storage).
    void forget_room() {
        if (storage != book->storage) return;
        book->live_vertices -= vertex_count;
        book->live_indices -= index_count;
        storage = 0;
    }
    bool has_form(const Form& form) const {
        if (fan != form.fan || through_texel != (form.texel != nullptr)) return false;
        return form.texel == nullptr || std::memcmp(texel, form.texel, sizeof texel) == 0;
    }

    std::shared_ptr<Book> book;
    const KeptShape* kept;
    // The storage it is written in (0 none) and the last flush that drew it.
    uint64_t storage = 0;
    uint64_t used_in = 0;
    bool fan = false;
    bool through_texel = false;
    float texel[2] = {0, 0};
    uint32_t vertex_count = 0;
    uint32_t index_count = 0;
    Place place;
    std::vector<ViewportEdges::Box> groups;
    std::vector<ViewportEdges::Box> spans;
};

namespace {

// Index i of the triangles of a copy drawn from kept in form fan.
uint32_t drawn_index(const KeptShape& kept, bool fan, uint32_t i) {
    if (fan) return i % 3 == 0 ? 0 : i / 3 + i % 3;
    return kept.indices.empty() ? i : kept.indices[i];
}

}  // namespace

KeptCopies::KeptCopies() : book(std::make_shared<Book>()) {}

KeptCopies::~KeptCopies() { destroy(); }

void KeptCopies::create(void (*set_layout)(), uint32_t moves) {
    destroy();
    glGenBuffers(1, &vertex_buffer);
    glGenBuffers(1, &index_buffer);
    glGenVertexArrays(1, &array);
    gl_state_cache.bind_vertex_array(array);
    gl_state_cache.bind_array_buffer(vertex_buffer);
    set_layout();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
    gl_state_cache.bind_array_buffer(moves);
    glEnableVertexAttribArray(6);
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, 16, nullptr);
    glVertexAttribDivisor(6, 1);
    gl_state_cache.bind_vertex_array(0);
    renew_storage(LEAST_VERTICES, LEAST_INDICES);
}

void KeptCopies::destroy() {
    gl_state_cache.delete_buffer(vertex_buffer);
    gl_state_cache.delete_buffer(index_buffer);
    gl_state_cache.delete_vertex_array(array);
    vertex_room = 0;
    index_room = 0;
    // The copies made so far lie in no storage any more.
    ++book->storage;
    book->live_vertices = 0;
    book->live_indices = 0;
    used.clear();
    unwritten.clear();
}

void KeptCopies::renew_storage(uint64_t vertices, uint64_t indices) {
    DriverCall call;
    vertex_room = static_cast<uint32_t>(std::clamp(vertices, LEAST_VERTICES, 4 * FLUSH_VERTICES));
    index_room = static_cast<uint32_t>(std::clamp(indices, LEAST_INDICES, 4 * FLUSH_INDICES));
    glBindBuffer(GL_COPY_WRITE_BUFFER, vertex_buffer);
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(uint64_t{vertex_room} * sizeof(FlatVertex)), nullptr,
                 GL_STATIC_DRAW);
    glBindBuffer(GL_COPY_WRITE_BUFFER, index_buffer);
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(uint64_t{index_room} * 4), nullptr, GL_STATIC_DRAW);
    vertex_end = 0;
    index_end = 0;
    ++renewals;
    ++book->storage;
    book->live_vertices = 0;
    book->live_indices = 0;
}

void KeptCopies::begin() {
    ++book->flush;
    used.clear();
    unwritten.clear();
    used_vertices = 0;
    used_indices = 0;
}

const KeptCopy* KeptCopies::use(const KeptShape& kept, const Form& form) {
    auto* copy = dynamic_cast<Copy*>(kept.copy.get());
    if (copy == nullptr || copy->book != book) {
        // Never drawn here (or last by another renderer): a copy of this one's.
        kept.copy = std::make_unique<Copy>(book, kept);
        copy = static_cast<Copy*>(kept.copy.get());
    }
    if (!copy->has_form(form)) {
        if (copy->used_in == book->flush) return nullptr;
        copy->forget_room();
        copy->fan = form.fan;
        copy->through_texel = form.texel != nullptr;
        if (form.texel != nullptr) std::memcpy(copy->texel, form.texel, sizeof copy->texel);
        copy->vertex_count = 0;
        copy->index_count = 0;
        copy->groups.clear();
    }
    if (copy->used_in == book->flush) return copy;
    const bool written = copy->storage == book->storage;
    const uint32_t vertices = written ? copy->vertex_count : static_cast<uint32_t>(kept.vertices.size());
    const uint32_t indices = written ? copy->index_count : drawn_index_count(kept, form.fan);
    // What the flush draws from copies is all written again where the storage is renewed.
    if (used_vertices + vertices > FLUSH_VERTICES || used_indices + indices > FLUSH_INDICES) return nullptr;
    used_vertices += vertices;
    used_indices += indices;
    if (!written) {
        copy->vertex_count = vertices;
        copy->index_count = indices;
        unwritten.push_back(copy);
    }
    if (copy->groups.empty() && indices > 0) {
        constexpr uint32_t group_indices = 3 * GROUP_TRIANGLES;
        copy->groups.resize((indices + group_indices - 1) / group_indices);
        for (uint32_t i = 0; i < indices; ++i) {
            const std::array<float, 4>& p = kept.vertices.positions[drawn_index(kept, form.fan, i)];
            copy->groups[i / group_indices].extend(p.data(), 4);
        }
        copy->spans.assign((copy->groups.size() + SPAN_GROUPS - 1) / SPAN_GROUPS, {});
        for (size_t g = 0; g < copy->groups.size(); ++g) copy->spans[g / SPAN_GROUPS].extend(copy->groups[g]);
    }
    copy->used_in = book->flush;
    used.push_back(copy);
    return copy;
}

void KeptCopies::place() {
    if (unwritten.empty()) return;
    uint64_t vertices = 0;
    uint64_t indices = 0;
    for (const Copy* c : unwritten) {
        vertices += c->vertex_count;
        indices += c->index_count;
    }
    if (vertex_end + vertices > vertex_room || index_end + indices > index_room) {
        // New storage with room for twice what the living copies and the new ones take; every
        // copy this flush draws is written into it.
        renew_storage(2 * (book->live_vertices + vertices), 2 * (book->live_indices + indices));
        unwritten = used;
    }
    const uint32_t first_vertex = vertex_end;
    const uint32_t first_index = index_end;
    for (Copy* c : unwritten) {
        c->place = {vertex_end, index_end, c->index_count};
        vertex_end += c->vertex_count;
        index_end += c->index_count;
        c->storage = book->storage;
        book->live_vertices += c->vertex_count;
        book->live_indices += c->index_count;
    }
    write(unwritten);
    written_bytes += uint64_t{vertex_end - first_vertex} * sizeof(FlatVertex) + uint64_t{index_end - first_index} * 4;
    unwritten.clear();
}

void KeptCopies::write(const std::vector<Copy*>& copies) {
    const uint32_t first_vertex = copies.front()->place.base_vertex;
    const uint32_t first_index = copies.front()->place.first_index;
    auto* records = static_cast<FlatVertex*>(
        map_unread(vertex_buffer, first_vertex, vertex_end - first_vertex, sizeof(FlatVertex)));
    if (records == nullptr) return;
    for (const Copy* c : copies) {
        const KeptVertices& kept = c->kept->vertices;
        FlatVertex* out = records + (c->place.base_vertex - first_vertex);
        uint32_t i = 0;
        for (const KeptVertices::Run& run : kept.runs) {
            // A look: the normal, colour, texture coordinates and transform word, whose id
            // half the draw's instance gives.
            const std::array<float, 12>& look = kept.looks[run.look];
            FlatVertex v;
            uint32_t word;
            std::memcpy(&word, &look[11], 4);
            v.transform_id = word & 0xFFFF0000u;
            std::copy(look.begin() + 4, look.begin() + 8, v.color);
            v.tex_coord[0] = c->through_texel ? c->texel[0] : look[8];
            v.tex_coord[1] = c->through_texel ? c->texel[1] : look[9];
            for (; i < run.end; ++i, ++out) {
                std::copy(kept.positions[i].begin(), kept.positions[i].begin() + 3, v.position);
                *out = v;
            }
        }
    }
    unmap(vertex_buffer);
    auto* out = static_cast<uint32_t*>(map_unread(index_buffer, first_index, index_end - first_index, 4));
    if (out == nullptr) return;
    for (const Copy* c : copies) {
        uint32_t* to = out + (c->place.first_index - first_index);
        const std::vector<uint32_t>& kept = c->kept->indices;
        if (c->fan || kept.empty()) {
            for (uint32_t i = 0; i < c->index_count; ++i) to[i] = drawn_index(*c->kept, c->fan, i);
        } else {
            std::copy(kept.begin(), kept.begin() + c->index_count, to);
        }
    }
    unmap(index_buffer);
}

KeptCopies::Place KeptCopies::place_of(const KeptCopy* copy) const { return static_cast<const Copy*>(copy)->place; }

uint32_t KeptCopies::index_count_of(const KeptCopy* copy) const { return static_cast<const Copy*>(copy)->index_count; }

const std::vector<ViewportEdges::Box>& KeptCopies::groups_of(const KeptCopy* copy) const {
    return static_cast<const Copy*>(copy)->groups;
}

const std::vector<ViewportEdges::Box>& KeptCopies::spans_of(const KeptCopy* copy) const {
    return static_cast<const Copy*>(copy)->spans;
}

uint64_t KeptCopies::take_written_bytes() { return std::exchange(written_bytes, 0); }

}  // namespace ostrel
