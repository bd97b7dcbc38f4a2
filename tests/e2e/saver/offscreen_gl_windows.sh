#!/bin/sh
# offscreen_gl_windows.sh WIDTH HEIGHT PREFIX
# Wine draws OpenGL for a child window into an X window of its own, kept off the screen under a
# 1x1 holder at (-1,-1). This lists those X windows of exactly WIDTH x HEIGHT and saves what each
# holds as raw 8-bit RGB in PREFIX.N.rgb; PREFIX.list (one window id a line) is written last, so
# that its presence means the work is done.
# Each X tool gets a time limit: a capture can hang when the window goes away under it (seen on a
# loaded two-core machine), and a client that hangs holding the X server would freeze every other
# test on the display; killing it releases the server.
width=$1 height=$2 prefix=$3
list=$(timeout -s KILL 10 xwininfo -root -tree 2>/dev/null |
  awk -v size="${width}x${height}+0+0" '$2 == "(has" && $6 == size && $7 == "+-1+-1" { print $1 }')
n=0
: >"$prefix.list.part"
for id in $list; do
  if timeout -s KILL 10 import -window "$id" -depth 8 "rgb:$prefix.$n.rgb" 2>/dev/null; then
    echo "$id" >>"$prefix.list.part"
    n=$((n + 1))
  fi
done
mv "$prefix.list.part" "$prefix.list"
