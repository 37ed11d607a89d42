#pragma once

#include "app/model/TarnwickEntity.h"

class TarnwickManipulator : public TarnwickEntity {
  public:
    int kind() override { return MANIPULATOR; }
};
