#!/bin/sh
# The layer check passes on the tree and, on a copy of it with one include planted, fails with
# the words of the rule that include breaks. Usage: check_layers_test.sh <tree>.
set -u
tree=$1
check=$tree/tools/check-layers.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
failed=0

if ! sh "$check" "$tree" > "$work/out" 2>&1; then
  echo "the tree breaks a layer rule:"
  cat "$work/out"
  failed=1
fi

copy=$work/tree
mkdir "$copy"
(cd "$tree" && cp -R app runtime util audio documents graphics tables ostrel.h "$copy/")

# file | planted include | words of the rule it breaks
while IFS='|' read -r file include rule; do
  cp "$copy/$file" "$work/saved"
  printf '#include "%s"\n' "$include" >> "$copy/$file"
  if sh "$check" "$copy" > "$work/out" 2>&1; then
    echo "$file including $include passed the check"
    failed=1
  elif ! grep -F "$rule" "$work/out" | grep -qF "$file"; then
    echo "$file including $include: no line names '$rule' and the file:"
    cat "$work/out"
    failed=1
  fi
  cp "$work/saved" "$copy/$file"
done <<'CASES'
app/model/TarnwickRoom.cpp|app/editor/hud.h|the model includes nothing of the shell or the editor
app/model/TarnwickTransporter.h|app/shell/TransportState.h|the model includes nothing of the shell or the editor
app/model/TarnwickListenerStereo.cpp|app/model/TarnwickRoom.h|the listeners include nothing of the room that steps them
app/shell/project.cpp|app/editor/status_messages.h|only the shell's start-up file includes the editor
app/editor/hud.cpp|app/shell/startup.h|nothing below the start-up file includes it
graphics/PImage.cpp|app/model/TarnwickRoom.h|the framework includes nothing of the instrument
ostrel.h|graphics/tessellation.h|ostrel.h includes the public headers only
runtime/main_loop.cpp|graphics/opengl/PGraphicsOpenGL.h|runtime reaches graphics through its public header
app/shell/audio_engine.cpp|app/shell/startup.h|the layers of app/ include each other in no circle
app/editor/undo.cpp|app/editor/text_editing.h|the files of app/editor include each other in no circle
CASES

exit $failed
