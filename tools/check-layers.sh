#!/bin/sh
# Checks that the includes of the tree point down its layers (design/layers.md explains them).
# Each broken direction is printed with the rule it breaks and the include that breaks it; the
# exit status is 1 when any rule is broken. Usage: check-layers.sh [tree] (default: this tree).
set -u
root=${1:-$(dirname "$0")/..}
cd "$root" || exit 2

framework="runtime util audio documents graphics tables"

# "file:line:included path" for every quoted include of the files found under the folders.
includes() {
  find "$@" -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort |
    xargs grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' /dev/null |
    sed 's/^\([^:]*\):\([0-9]*\):[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1:\2:\3/'
}

# The headers an umbrella header includes, one a line.
exported_by() { sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$1"; }

# Includes of graphics internals that runtime cannot do without, as file=included-path.
# Secondary windows are runtime's, yet each frame blits their OpenGL canvases into them; no
# field of the graphics record carries that copy. The start-up report gives the size of the
# renderers' shared vertex record.
allowed="runtime/PWindow.cpp=graphics/opengl/PGraphicsOpenGL.h runtime/PWindow.cpp=graphics/opengl/GLStateCache.h
runtime/PWindow.cpp=graphics/opengl/gl_api.h runtime/startup.cpp=graphics/Vertex.h"

# An awk program that reads "file:line:included path" lines and prints, with the rule, each
# circle among the parts that a function layer(path) names ("" for a path outside them).
# shellcheck disable=SC2016
circles='
    function visit(r,    i) {
      state[r] = 1; path[++depth] = r
      for (i = 1; i <= count[r]; i++) {
        if (state[edge[r, i]] == 1) { report(r, edge[r, i]); continue }
        if (state[edge[r, i]] == 0) visit(edge[r, i])
      }
      state[r] = 2; depth--
    }
    function report(from, to,    i, line) {
      for (i = 1; path[i] != to; i++) ;
      line = path[i]
      for (i++; i <= depth; i++) line = line " -> " path[i]
      print rule ": " line " -> " to ", closed by " example[from, to]
    }
    {
      from = layer($1); to = layer($3)
      if (from == "" || to == "") next
      if (from != to && !((from, to) in example)) { example[from, to] = $0; edge[from, ++count[from]] = to }
      known[from] = 1; known[to] = 1
    }
    END { for (r in known) if (state[r] == 0) visit(r) }'

found=$(mktemp) || exit 2
trap 'rm -f "$found"' INT TERM

graphics_face=$(exported_by graphics/graphics.h | tr '\n' ' ')
allowed=$(echo "$allowed" | tr '\n' ' ')

{
  includes app/model | awk -F: '$3 ~ /^app\/(shell|editor)\// {
    print "the model includes nothing of the shell or the editor: " $1 ":" $2 ": " $3 }'

  # The room steps its listeners and hands them its generators and its block's length, so the
  # listeners reach the room by no include.
  includes app/model | awk -F: '$1 ~ /^app\/model\/TarnwickListener/ && $3 ~ /^app\/model\/TarnwickRoom\./ {
    print "the listeners include nothing of the room that steps them: " $1 ":" $2 ": " $3 }'

  includes app/shell | awk -F: '$1 != "app/shell/startup.cpp" && $3 ~ /^app\/editor\// {
    print "only the shell'\''s start-up file includes the editor: " $1 ":" $2 ": " $3 }'

  includes app/editor app/model | awk -F: '$3 == "app/shell/startup.h" {
    print "nothing below the start-up file includes it: " $1 ":" $2 ": " $3 }'

  # shellcheck disable=SC2086
  includes $framework ostrel.h 2>/dev/null | awk -F: '$3 ~ /^app\// {
    print "the framework includes nothing of the instrument: " $1 ":" $2 ": " $3 }'
  [ -f ostrel.h ] && includes ostrel.h | awk -F: '{ split($3, p, "/") }
    p[2] != p[1] ".h" { print "ostrel.h includes the public headers only: " $1 ":" $2 ": " $3 }'

  includes runtime | awk -F: -v face="$graphics_face" -v allowed="$allowed" '
    BEGIN { n = split(face, f, " "); for (i = 1; i <= n; i++) public[f[i]] = 1
            n = split(allowed, a, " "); for (i = 1; i <= n; i++) ok[a[i]] = 1 }
    $3 ~ /^graphics\// && !($3 in public) && !(($1 "=" $3) in ok) {
      print "runtime reaches graphics through its public header: " $1 ":" $2 ": " $3 }'

  # The folders of app/ are layers, the start-up file one of its own above the editor; no layer
  # may reach itself again through includes.
  includes app | awk -F: -v rule="the layers of app/ include each other in no circle" '
    function layer(path) {
      if (path !~ /^app\//) return ""
      if (path ~ /^app\/shell\/startup\./) return "app/shell/startup"
      if (path ~ /^app\/(main\.cpp|entry\/)/) return "app/main"
      split(path, p, "/"); return p[1] "/" p[2]
    }
    '"$circles"

  # In the editor a source and its header are one topic. A call reaches its callee through the
  # callee's header, so topics that include each other in no circle call each other in none.
  includes app/editor | awk -F: -v rule="the files of app/editor include each other in no circle" '
    function layer(path) {
      if (path !~ /^app\/editor\/[^\/]*$/) return ""
      sub(/\.[^.]*$/, "", path); return path
    }
    '"$circles"
} | sort -u > "$found"

status=0
if [ -s "$found" ]; then
  sed 's/^/layers: /' "$found"
  status=1
fi
rm -f "$found"
exit $status
