#pragma once
// The instrument's model: rooms, entities and their tweak parameters.
#include "app/model/BeatDivision.h"
#include "app/model/TarnwickCanvas.h"
#include "app/model/TarnwickCommentBox.h"
#include "app/model/TarnwickEntity.h"
#include "app/model/TarnwickGenerator.h"
#include "app/model/TarnwickListener.h"
#include "app/model/TarnwickManipulator.h"
#include "app/model/TarnwickRoom.h"
#include "app/model/TarnwickRoomView.h"
#include "app/model/TarnwickTransporter.h"
#include "app/model/TweakParameter.h"
#include "app/model/scene_drawing.h"
