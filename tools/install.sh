# Installs a build under ~/.local so that it needs neither the checkout nor the cache folder. Sourced by ./dev.
#
#   bin/Quelvo, bin/tarnwick-mcp    links to the launchers
#   lib/quelvo/bin/                 the launchers; the application, which looks for tarnwick-mcp beside itself;
#                                   quelvo-dictation, to which the launcher hands `Quelvo --dictation`
#   lib/quelvo/libexec/             the MCP server behind its launcher
#   lib/quelvo/root-…/              the Debian root, where the host needs one

app_id=app.quelvo.desktop
# Not "$app_id.desktop": KDE takes an entry of that name for one whose shortcuts start a program.
entry_id=app.quelvo.Quelvo

# Hard links cost no space, and outlive the cache.
keep_root() {
  local kept=$1
  host_is_debian_14 || [[ -d $kept ]] && return
  rm -rf "$kept.partial"
  cp -al "$root" "$kept.partial" 2>/dev/null || { rm -rf "$kept.partial" && cp -a "$root" "$kept.partial"; }
  mv "$kept.partial" "$kept"
}

# A running program keeps its old file.
put() {
  install -D -m "$1" "$2" "$3.partial"
  mv "$3.partial" "$3"
}

install_for_user() {
  local build=$1 prefix=$HOME/.local data=${XDG_DATA_HOME:-$HOME/.local/share}
  local home=$prefix/lib/quelvo
  local kept_root=$home/${root##*/}
  mkdir -p "$prefix/bin" "$home/bin" "$data/applications"

  keep_root "$kept_root"
  put 755 "$checkout/tools/enter-root" "$home/enter-root"
  put 755 "$build/bin/Quelvo" "$home/bin/Quelvo"
  put 755 "$build/bin/quelvo-dictation" "$home/bin/quelvo-dictation"
  put 755 "$build/libexec/tarnwick-mcp" "$home/libexec/tarnwick-mcp"
  put 644 "$build/lib/quelvo/vec0.so" "$home/lib/quelvo/vec0.so"
  write_launcher "$home/bin/start-quelvo" "$home/enter-root" "$kept_root" "$home/bin/Quelvo" \
    "$home/bin/quelvo-dictation"
  write_launcher "$home/bin/tarnwick-mcp" "$home/enter-root" "$kept_root" "$home/libexec/tarnwick-mcp"
  ln -sfn "$home/bin/start-quelvo" "$prefix/bin/Quelvo"
  ln -sfn "$home/bin/tarnwick-mcp" "$prefix/bin/tarnwick-mcp"

  put 644 "$checkout/apps/desktop/host/icons/$app_id.svg" "$data/icons/hicolor/scalable/apps/$app_id.svg"
  rm -f "$data/applications/$app_id.desktop"
  cat >"$data/applications/$entry_id.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Quelvo
Comment=Dictation and meeting notes
Exec="$prefix/bin/Quelvo"
Icon=$app_id
Categories=Utility;Accessibility;
StartupWMClass=Quelvo
Terminal=false
ENTRY
  say_what_was_installed "$prefix" "$home" "$kept_root"
  say "installed: start Quelvo from the applications menu, or as $prefix/bin/Quelvo"
}

# The desktop's portals know a program by its desktop entry. A build run from the checkout gets a hidden one, only
# where no installed Quelvo has its own, and only in a Wayland session, where the portals are used.
add_hidden_entry_for_portals() {
  local launcher=$1 data=${XDG_DATA_HOME:-$HOME/.local/share}
  local entry=$data/applications/$entry_id.desktop
  [[ ${XDG_SESSION_TYPE:-} == wayland || -n ${WAYLAND_DISPLAY:-} ]] || return 0
  [[ -e $entry ]] && return 0
  mkdir -p "${entry%/*}"
  cat >"$entry.partial" <<ENTRY
[Desktop Entry]
Type=Application
Name=Quelvo (development build)
Exec="$launcher"
Icon=$app_id
NoDisplay=true
Terminal=false
ENTRY
  mv "$entry.partial" "$entry"
  say "wrote $entry, hidden from menus, so that the desktop's portals know this build; ./dev install replaces it"
}

size_of() { du -shc "$@" 2>/dev/null | tail -n 1 | cut -f1; }

say_what_was_installed() {
  local prefix=$1 home=$2 kept_root=$3
  say "installed the programs in $home/bin and $home/libexec ($(size_of "$home/bin" "$home/libexec" "$home/lib"))," \
    "the launchers Quelvo and tarnwick-mcp in $prefix/bin, and the menu entry and icon"
  host_is_debian_14 && return
  remove_old_roots "$home" "$kept_root"
  if [[ $kept_root/usr/bin/env -ef $root/usr/bin/env ]]; then
    say "and its Debian 14 root in $kept_root ($(size_of "$kept_root")), whose files it shares with $root:" \
      "no more space while both are there"
  else
    say "and its Debian 14 root in $kept_root ($(size_of "$kept_root"))"
  fi
}
