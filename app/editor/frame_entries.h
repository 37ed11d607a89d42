#pragma once
// Entries kept for the frames that draw them (kept rings, kept drawings): each is marked with
// the frame that last drew it, an entry the frame before did not draw is forgotten at the start
// of the next, and the vertices the entries keep are counted against a limit.

#include <cstddef>
#include <cstdint>
#include <unordered_map>

template <typename Key, typename Entry, typename Hash = std::hash<Key>>
class FrameEntries {
  public:
    // The entry of key, marked as drawn in this frame; fresh is whether it was just made.
    Entry& touch(const Key& key, bool* fresh = nullptr) {
        auto [found, made] = entries.try_emplace(key);
        found->second.last_frame = frame;
        if (fresh != nullptr) *fresh = made;
        return found->second;
    }
    // The entry of key marked as drawn in this frame, or nullptr when there is none.
    Entry* touch_existing(const Key& key) {
        auto found = entries.find(key);
        if (found == entries.end()) return nullptr;
        found->second.last_frame = frame;
        return &found->second;
    }
    // Before a frame draws: forgets the entries the frame before did not draw.
    void begin_frame() {
        std::erase_if(entries, [this](const auto& entry) {
            if (entry.second.last_frame >= frame) return false;
            kept_vertices -= entry.second.vertex_count();
            return true;
        });
        ++frame;
    }
    void clear() {
        entries.clear();
        kept_vertices = 0;
    }
    const std::unordered_map<Key, Entry, Hash>& all() const { return entries; }

    // What the entries keep: kept in step by whoever changes an entry's drawing.
    size_t kept_vertices = 0;

  private:
    std::unordered_map<Key, Entry, Hash> entries;
    uint64_t frame = 1;
};
