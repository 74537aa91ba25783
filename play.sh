#!/bin/sh
# Builds everything, sets up a demo Wyrmhold game in ./demo with the casino
# installed into it (the first time only), and starts the game on this
# console. Pick the casino from the list, play, leave, and see your gold and
# the news change. Delete ./demo to start over.
set -e
cd "$(dirname "$0")"
root=$(pwd)

echo "Building (the first time takes a minute or two)..."
cmake -S . -B build >/dev/null
cmake --build build -j8 >/dev/null

if [ ! -d demo ]; then
  echo "Setting up the demo game in $root/demo and installing the casino..."
  build/bin/wyrmhold --setup "$root/demo"
  # The sysop's installation, typed for you: I(nstall), 3 (Wyrm Path), the
  # demo's directory, Enter, 4 (Install Now).
  (cd build/package && printf 'I3%s\r4' "$root/demo" | ./quillby >/dev/null)
fi

# Node 1, as the demo's second character: her name carries a colour code.
exec build/bin/wyrmhold demo 1 1 --local
