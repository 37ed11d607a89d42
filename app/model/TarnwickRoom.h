#pragma once
// One room's entities in five owned lists, its view and its latest output. List order is the
// order in which entities are stepped, saved and hit-tested.

#include <vector>

#include "app/model/BlockTiming.h"
#include "app/model/TarnwickRoomView.h"

class TarnwickEntity;
class TarnwickGenerator;
class TarnwickListener;
class TarnwickTransporter;
class TarnwickCommentBox;
class TarnwickManipulator;

class TarnwickRoom {
  public:
    std::vector<TarnwickGenerator*> generators;
    std::vector<TarnwickListener*> listeners;
    std::vector<TarnwickTransporter*> transporters;
    std::vector<TarnwickCommentBox*> comments;
    std::vector<TarnwickManipulator*> manipulators;
    TarnwickRoomView view;
    float last_left = 0.0f;
    float last_right = 0.0f;

    TarnwickRoom() = default;
    TarnwickRoom(const TarnwickRoom&) = delete;
    TarnwickRoom& operator=(const TarnwickRoom&) = delete;
    ~TarnwickRoom();

    bool move_entity_to(TarnwickEntity* entity, TarnwickRoom& other);
    void collect_entities(std::vector<TarnwickEntity*>& out);
    void collect_entities_recursive(std::vector<TarnwickEntity*>& out);
    void swap(TarnwickRoom& other);
    void clear();

    // One audio sample: transporters move and carry, manipulators modulate and trigger,
    // generators compute, listeners mix. `timing` is null except on sampled frames.
    void process_sample(bool playing, float& left, float& right, float& mono, BlockTiming* timing);
    void reset_block();
    // Main thread, after every structural change: sizes what the audio thread writes.
    void prepare();
    void restart();
    void align_transporters();
};
