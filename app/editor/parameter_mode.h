#pragma once
// Parameter mode: one page of tweak parameters (the edited entity's, or the project name and the
// global settings), stepped with the arrow keys, typed into, or edited as text.

#include <vector>

#include "app/model/TweakParameter.h"

class TarnwickTextEditable;

// The rows of the page shown now; empty outside the mode.
std::vector<TweakParameter> get_tweak_parameters();
void load_parameter_list();
void enter_parameter_mode();
void leave_parameter_mode();
void toggle_parameter_mode();
void toggle_global_parameter_mode();
// Every key while the mode is on and no text is being typed.
void handle_parameter_keys();
// RETURN while the typed entry is active and belongs to the page.
void apply_tweak_entry();
// Ends a text edit: a pending text undo step is committed first, then the text finishes (which
// logs "EDIT finished"); the typed value entry only stops.
void finish_text(TarnwickTextEditable* text);
// Makes the text receive keys, with the cursor at its end.
void start_text(TarnwickTextEditable* text);
