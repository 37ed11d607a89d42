#pragma once

#include "app/model/TarnwickEntity.h"

class TarnwickTransporter : public TarnwickEntity {
  public:
    int kind() override { return TRANSPORTER; }
};
