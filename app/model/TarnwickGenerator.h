#pragma once

#include "app/model/TarnwickEntity.h"

class TarnwickGenerator : public TarnwickEntity {
  public:
    int kind() override { return GENERATOR; }
};
