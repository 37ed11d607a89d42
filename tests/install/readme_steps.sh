#!/bin/sh
# The README's way to a sketch outside the tree, taken from the README itself so that a change of
# its words is tried here: its first command (tools/run.sh, run in a copy of the tree's scripts
# whose dependency, configure and build steps stand for this build), then its install step as
# written, then the sketch of "Writing a sketch" made from its code blocks and built and run with
# its commands. The README's smaller code blocks are compiled against the same install, and an
# example with a data folder is rebuilt after a file of that folder was added and one changed.
#
#   sh readme_steps.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -eu
SOURCE_DIR=$1
BUILD_DIR=$2
WORK_DIR=$3
README="$SOURCE_DIR/README.md"
REAL_CMAKE=$(command -v cmake)

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

rm -rf "$WORK_DIR"
mkdir -p "$WORK_DIR/home" "$WORK_DIR/root" "$WORK_DIR/bin"
# Where the README's $HOME/ostrel and the sketch folders go.
export HOME="$WORK_DIR/home"

# The first indented line of the README, without its comment: the command a new user runs first.
first_command=$(awk '/^    [^ ]/ { sub(/^    /, ""); sub(/ *#.*$/, ""); print; exit }' "$README")
section() { awk '/^## Writing a sketch/ { on = 1; next } /^## / { on = 0 } on' "$README"; }
# block LANGUAGE N: the N-th fenced code block of that language in the section.
block() {
  section | awk -v fence="\`\`\`$1" -v n="$2" '
    on && /^```$/ { exit }
    on { print }
    $0 == fence && ++k == n { on = 1 }'
}
count_blocks() { section | grep -c "^\`\`\`$1\$" || true; }
# The indented command lines of the section, in order, outside the code blocks.
commands() { section | awk '/^```/ { fenced = !fenced; next } !fenced && /^    [^ ]/ { sub(/^    /, ""); print }'; }

echo "== the first command: $first_command"
root="$WORK_DIR/root"
cp -R "$SOURCE_DIR/tools" "$root/tools"
ln -s "$SOURCE_DIR/examples" "$root/examples"
# The dependencies are in place, so their scripts have nothing to do.
for script in "$root"/tools/deps/*.sh; do echo 'exit 0' > "$script"; done
# The first command's configure and build steps: the build tree it asks for is this build.
cat > "$WORK_DIR/bin/cmake" << EOF
#!/bin/sh
if [ "\$1" = -S ]; then
  while [ \$# -gt 0 ]; do
    [ "\$1" = -B ] && ln -sfn "$BUILD_DIR" "\$2"
    shift
  done
  exit 0
fi
[ "\$1" = --build ] && exit 0
exec "$REAL_CMAKE" "\$@"
EOF
chmod +x "$WORK_DIR/bin/cmake"
(cd "$root" && PATH="$WORK_DIR/bin:$PATH" sh -c "$first_command") > "$WORK_DIR/first-command.log" 2>&1 ||
  { cat "$WORK_DIR/first-command.log"; fail "the first command"; }

install_step=$(commands | grep -m 1 '^cmake --install') || fail "no install step in 'Writing a sketch'"
echo "== the install step: $install_step"
(cd "$root" && sh -c "$install_step") > "$WORK_DIR/install.log" 2>&1 ||
  { cat "$WORK_DIR/install.log"; fail "the install step, right after the first command"; }

# The sketch as the README shows it, in a folder of its own outside the tree.
sketch="$HOME/sketch"
mkdir -p "$sketch"
block cpp 1 > "$sketch/main.cpp"
block cmake 1 > "$sketch/CMakeLists.txt"
example="$SOURCE_DIR/examples/sketches/shapes_and_colour"
# The example's code below its heading comment.
awk 'code || !/^\/\// { code = 1; print }' "$example/main.cpp" | cmp -s "$sketch/main.cpp" - ||
  fail "the README's sketch is not $example/main.cpp"
cmp -s "$sketch/CMakeLists.txt" "$example/CMakeLists.txt" || fail "the README's CMakeLists.txt is not the example's"
commands | sed -n '/^cmake --install/,$p' | sed 1d > "$WORK_DIR/sketch-commands"
[ -s "$WORK_DIR/sketch-commands" ] || fail "no commands after the install step"
while IFS= read -r command; do
  echo "== in the sketch's folder: $command"
  case "$command" in
    ./*)
      # The sketch draws until it is closed: it must still run after a few seconds, when SIGTERM
      # closes it as the window's close button would, and then end cleanly without an error.
      # The signal goes only once its subsystems are up (a loaded machine may start it slowly),
      # since before that nothing yet turns SIGTERM into a request to close.
      status=0
      (cd "$sketch" && ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" exec sh -c "exec $command") \
        < /dev/null > "$WORK_DIR/run.log" 2>&1 &
      pid=$!
      waited=0
      while [ "$waited" -lt 120 ] && kill -0 "$pid" 2> /dev/null &&
        ! grep -q "registered subsystems" "$WORK_DIR/run.log"; do
        sleep 1
        waited=$((waited + 1))
      done
      sleep 4
      kill -0 "$pid" 2> /dev/null || { wait "$pid"; cat "$WORK_DIR/run.log"; fail "the sketch ended by itself before it was closed"; }
      kill -TERM "$pid"
      # One that does not close is stopped, and fails below.
      (sleep 20 && kill -KILL "$pid") > /dev/null 2>&1 &
      killer=$!
      wait "$pid" || status=$?
      kill "$killer" 2> /dev/null || true
      cat "$WORK_DIR/run.log"
      [ "$status" -eq 0 ] || fail "the sketch ended with status $status"
      ! grep -q "ERROR" "$WORK_DIR/run.log" || fail "the sketch logged an error"
      ;;
    *)
      (cd "$sketch" && sh -c "$command") < /dev/null > "$WORK_DIR/step.log" 2>&1 ||
        { cat "$WORK_DIR/step.log"; fail "$command"; }
      ;;
  esac
done < "$WORK_DIR/sketch-commands"

# The README's other code blocks compile as a sketch author would paste them: a block that
# defines a callback as it stands, the others as the body of a function.
echo "== the README's code blocks"
snippets="$HOME/snippets"
mkdir -p "$snippets"
{
  echo '#include "ostrel.h"'
  echo 'using namespace ostrel;'
  n=2
  while [ "$n" -le "$(count_blocks cpp)" ]; do
    echo "namespace block_$n {"
    if block cpp "$n" | head -n 1 | grep -q '^void '; then
      block cpp "$n"
    else
      echo 'void body() {'
      block cpp "$n"
      echo '}'
    fi
    echo '}'
    n=$((n + 1))
  done
} > "$snippets/main.cpp"
sed 's/shapes_and_colour/snippets/g' "$example/CMakeLists.txt" > "$snippets/CMakeLists.txt"
(cd "$snippets" && cmake -S . -B build "-DCMAKE_PREFIX_PATH=$HOME/ostrel" && cmake --build build) \
  > "$WORK_DIR/snippets.log" 2>&1 || { cat "$snippets/main.cpp" "$WORK_DIR/snippets.log"; fail "the README's code blocks"; }

# The data folder is copied by every build that finds a file in it added or changed.
echo "== a data folder that grows after the first build"
tables="$HOME/table_and_json"
cp -R "$SOURCE_DIR/examples/sketches/table_and_json" "$tables"
(cd "$tables" && cmake -S . -B build "-DCMAKE_PREFIX_PATH=$HOME/ostrel" && cmake --build build) \
  > "$WORK_DIR/data.log" 2>&1 || { cat "$WORK_DIR/data.log"; fail "the first build of the data sketch"; }
cmp -s "$tables/data/style.json" "$tables/build/data/style.json" || fail "the first build copied no data"
sleep 1  # a new modification time, also where the file system keeps whole seconds
echo "year,millimetres" > "$tables/data/added.csv"
echo " " >> "$tables/data/style.json"
(cd "$tables" && cmake --build build) > "$WORK_DIR/data.log" 2>&1 ||
  { cat "$WORK_DIR/data.log"; fail "the second build of the data sketch"; }
cmp -s "$tables/data/added.csv" "$tables/build/data/added.csv" || fail "a file added to data/ was not copied"
cmp -s "$tables/data/style.json" "$tables/build/data/style.json" || fail "a changed file of data/ was not copied"
echo "README steps: all done"
