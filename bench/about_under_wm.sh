#!/usr/bin/env bash
# Counts, over N runs of a game binary under i3 or icewm on Xvfb, how often
# the About box opens as a player needs it: help > About chosen by keys, the
# box viewable, managed (WM_STATE Normal) and on top (the window under the
# pointer at its centre is the box or its frame), closed by a key, and the
# game answering afterwards (Ctrl+T changes its window). Prints each run and
# the count.
#
#   bench/about_under_wm.sh BINARY i3|icewm [N]
#   bench/about_under_wm.sh build/pandrisk i3 10
BIN=$1; WM=$2; N=${3:-10}
ok=0
for i in $(seq 1 $N); do
  T=$(mktemp -d)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>$T/dpy 2>/dev/null & XPID=$!
  for k in $(seq 100); do [ -s $T/dpy ] && break; sleep 0.05; done
  export DISPLAY=:$(head -1 $T/dpy)
  if [ $WM = i3 ]; then
    printf 'font pango:monospace 8\nfocus_follows_mouse no\n' > $T/i3.conf
    i3 -c $T/i3.conf >/dev/null 2>&1 & WMPID=$!
  else
    mkdir -p $T/ice; HOME=$T ICEWM_PRIVCFG=$T/ice icewm >/dev/null 2>&1 & WMPID=$!
  fi
  for k in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break; sleep 0.05; done
  HOME=$T XDG_CONFIG_HOME=$T/c $BIN >/dev/null 2>&1 & GPID=$!
  G=""; for k in $(seq 200); do G=$(xdotool search --onlyvisible --name '^Pandrisk$' 2>/dev/null|head -1); [ -n "$G" ] && break; sleep 0.05; done
  sleep 0.5
  xdotool windowactivate --sync $G 2>/dev/null; xdotool mousemove --window $G 12 10 click 1
  for k in $(seq 100); do [ -n "$(xdotool search --onlyvisible --pid $GPID 2>/dev/null | while read w; do xwininfo -id $w | grep -q 'Override Redirect State: yes' && echo $w; done)" ] && break; sleep 0.05; done
  for k in 1 2 3; do sleep 0.3; xdotool key Right; done; sleep 0.3; xdotool key Return
  A=""; for k in $(seq 100); do A=$(xdotool search --onlyvisible --name '^Pandriskについて$' 2>/dev/null|head -1); [ -n "$A" ] && break; sleep 0.05; done
  res=notfound
  if [ -n "$A" ]; then
    managed=0; for k in $(seq 60); do xprop -id $A WM_STATE 2>/dev/null | grep -q Normal && { managed=1; break; }; sleep 0.05; done
    sleep 0.3
    top=$(xdotool getwindowfocus 2>/dev/null)
    # on top: the window under the pointer at the box's centre is the box
    # or one of its parents (the manager's frame)
    eval $(xdotool getwindowgeometry --shell $A)
    xdotool mousemove $((X+100)) $((Y+40)); sleep 0.2
    under=$(xdotool getmouselocation --shell 2>/dev/null | grep WINDOW | cut -d= -f2)
    chain=" $A "; w=$A
    for k in 1 2 3 4 5; do
      p=$(xwininfo -tree -id $w 2>/dev/null | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p'); [ -z "$p" ] && break
      p=$((p)); [ $p = 0 ] && break; chain="$chain$p "; w=$p
    done
    case "$chain" in *" $under "*) ontop=1;; *) ontop=0;; esac
    if [ $managed = 1 ] && [ $ontop = 1 ]; then
      xdotool key space; sleep 0.5
      if ! xwininfo -id $A 2>/dev/null | grep -q IsViewable; then
        before=$(import -window $G -depth 8 ppm:- 2>/dev/null | md5sum)
        xdotool windowactivate --sync $G key ctrl+t 2>/dev/null; sleep 0.5
        after=$(import -window $G -depth 8 ppm:- 2>/dev/null | md5sum)
        [ "$before" != "$after" ] && res=ok || res=gamedead
      else res=notclosed; fi
    else res="unmanaged(managed=$managed under=$under A=$A)"; fi
  fi
  echo "run $i: $res"; [ "$res" = ok ] && ok=$((ok+1))
  kill $GPID 2>/dev/null; wait $GPID 2>/dev/null; kill $WMPID 2>/dev/null; wait $WMPID 2>/dev/null
  kill $XPID; wait $XPID 2>/dev/null; rm -rf $T
done
echo "$WM $BIN: $ok/$N"
