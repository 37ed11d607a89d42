#pragma once
// How a room is shown (pan and zoom) and whether its project was playing.

namespace ostrel {
class JSONObject;
}

class TarnwickRoomView {
  public:
    float pan[3] = {0.0f, 0.0f, 0.0f};
    float scale = 1.0f;
    bool play = true;

    void to_json(ostrel::JSONObject& json, bool with_play) const;
    void from_json(const ostrel::JSONObject& json);
};
