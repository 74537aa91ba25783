#!/bin/sh
# Makes the README's pictures from the bytes a caller receives on a real
# visit: the entrance, the casino floor, a Blackjack hand and a Draw Poker
# hand, each rendered from code page 437 ANSI by Debian's ansilove.
#
# Usage: scripts/make_pictures.sh BUILD_DIR [OUT_DIR]
#
# OUT_DIR defaults to docs/pictures. A demo host game gets the casino
# installed by quillby from BUILD_DIR/package, with the casino door swapped
# for the same door built with a fixed seed, so the cards are the same on
# every run. Sir Roderick then visits through the stand-in host on node 1
# (remote mode, ANSI): a key at the entrance and at the title, a Blackjack
# hand of 100 gold that he stands on, a Draw Poker hand of 50 that he draws
# to without a discard, and back to the host. Morgana then plays a Blackjack
# hand of 1000 on node 2, and quillby's bulletin of the day is the fifth
# picture.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
out=${2:-$here/../docs/pictures}
command -v ansilove >/dev/null || { echo "ansilove is needed (apt-get install ansilove)" >&2; exit 2; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
helpers=$build/tests/pictures/helpers
work=$(mktemp -d /tmp/make_pictures_XXXXXX)
trap 'rm -rf "$work"' EXIT

host=$work/wyrm
"$build/bin/wyrmhold" --setup "$host" >/dev/null
(cd "$build/package" && printf 'I3%s\r4' "$host" | ./quillby >/dev/null)
cp "$helpers/fixed_seed_vexmoor" "$host/ewcasino/vexmoor"

# A visit through the entrance and the title to the Blackjack table; the
# arguments go on with its bet.
to_blackjack() {
  "$helpers/capture_screens" "$work" \
    --step 'Your choice: ' '1' \
    --step 'Press a key' ' ' \
    --step 'Smash a key' ' ' \
    --step 'Your Command' 'B' \
    --step 'Your Command' 'B' \
    "$@"
}

cd "$host"
to_blackjack \
  --step 'to bet?' '100\r' \
  --step ')tand' 'S' \
  --step ' for menu)' 'L' \
  --step 'Your Command' 'D' \
  --step 'Place your bet; ' '50\r' \
  --step 'tand Fat' 'D' \
  --step 'eturn to Casino Floor' 'R' \
  --step 'Your Command' 'Q' \
  --step 'Your choice: ' 'q' \
  --screen entrance 'Press a key' \
  --screen floor '?  :' \
  --screen blackjack '\e[32m for menu)' \
  --screen poker 'eturn to Casino Floor' \
  -- "$build/bin/wyrmhold" "$host" 1 0 --port 1

to_blackjack \
  --step 'to bet?' '1000\r' \
  --step ')tand' 'S' \
  --step ' for menu)' 'L' \
  --step 'Your Command' 'Q' \
  --step 'Your choice: ' 'q' \
  -- "$build/bin/wyrmhold" "$host" 2 1 --port 2
"$build/bin/quillby" bulletin "$host" "$work/bulletin.ans" >/dev/null

for screen in entrance floor blackjack poker bulletin; do
  ansilove -q -o "$out/$screen.png" "$work/$screen.ans"
done
echo "Pictures written to $out"
