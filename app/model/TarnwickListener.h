#pragma once

#include "app/model/TarnwickEntity.h"

class TarnwickListener : public TarnwickEntity {
  public:
    int kind() override { return LISTENER; }
};
