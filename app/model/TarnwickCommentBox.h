#pragma once

#include "app/model/TarnwickEntity.h"

class TarnwickCommentBox : public TarnwickEntity {
  public:
    int kind() override { return COMMENT; }
};
