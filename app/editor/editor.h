#pragma once
// The scene editor: its state, the key dispatch and the commands the keys run.
#include "app/editor/editor_state.h"
#include "app/editor/editor_support.h"
#include "app/editor/entity_creation.h"
#include "app/editor/group_commands.h"
#include "app/editor/key_dispatch.h"
#include "app/editor/parameter_mode.h"
#include "app/editor/project_commands.h"
#include "app/editor/scene_commands.h"
#include "app/editor/undo.h"
