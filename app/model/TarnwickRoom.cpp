#include "app/model/TarnwickRoom.h"

#include <algorithm>
#include <utility>

#include "app/model/TarnwickCommentBox.h"
#include "app/model/TarnwickGenerator.h"
#include "app/model/TarnwickListener.h"
#include "app/model/TarnwickManipulator.h"
#include "app/model/TarnwickTransporter.h"

TarnwickRoom::~TarnwickRoom() { clear(); }

namespace {

template <typename T>
bool move_between(std::vector<T*>& from, std::vector<T*>& to, TarnwickEntity* entity) {
    auto it = std::find_if(from.begin(), from.end(), [entity](T* e) { return e != nullptr && e == entity; });
    if (it == from.end()) return false;
    to.push_back(*it);
    from.erase(it);
    return true;
}

template <typename T>
void append_all(const std::vector<T*>& list, std::vector<TarnwickEntity*>& out) {
    for (T* e : list)
        if (e != nullptr) out.push_back(e);
}

template <typename T>
void delete_all(std::vector<T*>& list) {
    // Taken out first so that a destructor looking at the room never sees a dangling entry.
    std::vector<T*> doomed;
    doomed.swap(list);
    for (T* e : doomed) delete e;
}

}  // namespace

bool TarnwickRoom::move_entity_to(TarnwickEntity* entity, TarnwickRoom& other) {
    if (entity == nullptr || &other == this) return false;
    return move_between(generators, other.generators, entity) || move_between(listeners, other.listeners, entity) ||
           move_between(transporters, other.transporters, entity) || move_between(comments, other.comments, entity) ||
           move_between(manipulators, other.manipulators, entity);
}

void TarnwickRoom::collect_entities(std::vector<TarnwickEntity*>& out) {
    append_all(generators, out);
    append_all(listeners, out);
    append_all(transporters, out);
    append_all(manipulators, out);
    append_all(comments, out);
}

void TarnwickRoom::collect_entities_recursive(std::vector<TarnwickEntity*>& out) {
    std::vector<TarnwickEntity*> own;
    collect_entities(own);
    for (TarnwickEntity* e : own) {
        out.push_back(e);
        e->collect_children(out);
        e->collect_nested(out);
    }
}

void TarnwickRoom::swap(TarnwickRoom& other) {
    generators.swap(other.generators);
    listeners.swap(other.listeners);
    transporters.swap(other.transporters);
    comments.swap(other.comments);
    manipulators.swap(other.manipulators);
    std::swap(view, other.view);
}

void TarnwickRoom::clear() {
    delete_all(transporters);
    delete_all(generators);
    delete_all(listeners);
    delete_all(comments);
    delete_all(manipulators);
}
