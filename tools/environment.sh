# The build environment: Debian 14 with the packages of packages.txt. Sourced by ./dev.
# On Debian 14 that is the system itself; elsewhere it is a root in the user's cache folder.

cache=${XDG_CACHE_HOME:-$HOME/.cache}/quelvo
packages=()
while read -ra names; do [[ ${names[0]:-#} == '#' ]] || packages+=("${names[@]}"); done <"$checkout/tools/packages.txt"
package_digest=$(sha256sum <<<"${packages[*]}")
package_digest=${package_digest:0:12}
root=$cache/root-$package_digest

say() { echo "dev: $*" >&2; }
die() { say "$@"; exit 1; }

as_root() {
  if ((EUID == 0)); then "$@"; else sudo "$@"; fi
}

host_is_debian_14() { [[ $(</etc/os-release) == *VERSION_CODENAME=forky* ]]; }

# The host's family from /etc/os-release: debian (Ubuntu too), fedora, arch, suse, or its own ID.
host_family() {
  local ID='' ID_LIKE=''
  # shellcheck disable=SC1091
  [[ -r /etc/os-release ]] && source /etc/os-release
  local id
  for id in $ID $ID_LIKE; do
    case $id in
      debian | ubuntu) echo debian; return ;;
      fedora | rhel | centos) echo fedora; return ;;
      arch) echo arch; return ;;
      suse | opensuse*) echo suse; return ;;
    esac
  done
  echo "${ID:-unknown}"
}

host_is_debian() { [[ $(source /etc/os-release 2>/dev/null; echo "${ID:-}") == debian ]]; }

# The command that installs the named packages on this host, for a message.
install_command() {
  local prefix=''
  ((EUID == 0)) || prefix='sudo '
  case $(host_family) in
    debian) echo "${prefix}apt-get install $*" ;;
    fedora) echo "${prefix}dnf install $*" ;;
    arch) echo "${prefix}pacman -S $*" ;;
    suse) echo "${prefix}zypper install $*" ;;
    *) echo "your package manager's install of $*" ;;
  esac
}

# Installs those of the named packages that the host lacks, and upgrades none.
install_on_host() {
  local package missing=()
  for package; do
    [[ $(dpkg-query -Wf '${db:Status-Status}' "$package" 2>/dev/null) == installed ]] || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  say "installing ${missing[*]}"
  # One unreachable third-party source must not stop us; the install fails if it mattered.
  as_root apt-get update -qq >&2 || true
  as_root env DEBIAN_FRONTEND=noninteractive \
    apt-get install -qq --no-install-recommends --no-upgrade "${missing[@]}" >&2 </dev/null
}

# Debian's keyring, with which the suite is verified on a host that trusts other keys.
debian_keyring() {
  local file
  for file in /usr/share/keyrings/debian-archive-keyring.{pgp,gpg}; do
    [[ -f $file ]] && { echo "$file"; return; }
  done
  return 1
}

# mmdebstrap and bwrap: from apt on a Debian or Ubuntu host, else from the PATH, else a message that says how.
ensure_bootstrap_tools() {
  if [[ $(host_family) == debian ]]; then
    install_on_host mmdebstrap bubblewrap uidmap debian-archive-keyring
    return
  fi
  local tool missing=()
  for tool in mmdebstrap bwrap; do command -v "$tool" >/dev/null || missing+=("$tool"); done
  ((${#missing[@]})) || debian_keyring >/dev/null || missing+=(keyring)
  ((${#missing[@]})) || return 0
  local packages
  case $(host_family) in
    fedora) packages='mmdebstrap bubblewrap debian-keyring' ;;
    arch) packages='mmdebstrap bubblewrap debian-archive-keyring' ;;
    *) packages='mmdebstrap bubblewrap' ;;
  esac
  die "making Quelvo's Debian 14 root needs mmdebstrap, bwrap and Debian's archive keyring, and this host lacks" \
    "${missing[*]}. Install them with: $(install_command "$packages")"
}

# QUELVO_DEBIAN_MIRROR, else the Debian mirror of the host's apt sources. Empty lets mmdebstrap choose its default.
debian_mirror() {
  if [[ ${QUELVO_DEBIAN_MIRROR:-} ]]; then
    echo "$QUELVO_DEBIAN_MIRROR"
    return
  fi
  [[ $(host_family) == debian ]] || return 0
  local mirror
  mirror=$(host_mirror)
  if [[ -z $mirror ]] && host_is_debian; then
    as_root apt-get update -qq >&2 || true
    mirror=$(host_mirror)
  fi
  echo "$mirror"
}

host_mirror() {
  apt-get indextargets --format '$(REPO_URI)' 'Origin: Debian' 'Label: Debian' 2>/dev/null | sed -n 1p
}

user_name() { id -un 2>/dev/null || id -u; }

has_subordinate_ids() {
  local user
  user=$(user_name)
  grep -qs "^$user:" /etc/subuid && grep -qs "^$user:" /etc/subgid && command -v newuidmap >/dev/null
}

subordinate_ids_advice() {
  local package=uidmap
  case $(host_family) in fedora | suse) package=shadow-utils ;; arch) package=shadow ;; esac
  echo "Without root rights, making the root needs subordinate user and group ids and newuidmap. Ask an" \
    "administrator to run: usermod --add-subuids 100000-165535 --add-subgids 100000-165535 $(user_name)," \
    "and to install $package."
}

# How mmdebstrap runs here: unprivileged where subordinate ids allow it, else as root.
bootstrap_command() {
  if ((EUID != 0)) && has_subordinate_ids; then
    echo "mmdebstrap --mode=unshare"
  elif ((EUID == 0)) || command -v sudo >/dev/null; then
    echo "as_root mmdebstrap --mode=root"
  else
    die "$(subordinate_ids_advice)"
  fi
}

# Writes a Debian 14 system to standard output as a tar stream.
bootstrap_stream() {
  local command=$1 mirror option keyring options=(--variant=apt --include="${packages[*]}")
  mirror=$(debian_mirror)
  host_is_debian || { keyring=$(debian_keyring) && options+=(--keyring="$keyring"); }
  if command -v apt-config >/dev/null; then
    while read -r option; do options+=(--aptopt="$option"); done < <(
      apt-config dump | grep -iE '^Acquire::(Check-|https?::|Retries)')
  fi
  # Without a mirror mmdebstrap takes Debian's default for the suite.
  without_inherited_descriptors $command "${options[@]}" forky - ${mirror:+"$mirror"}
}

# Runs the command with only standard input, output and error open. mmdebstrap's own scripts name the descriptors it
# opens, and their shell can name none above 9, so one inherited from the caller (a lock, a terminal's) can break it.
without_inherited_descriptors() (
  local fd
  for fd in /proc/"$BASHPID"/fd/*; do
    fd=${fd##*/}
    ((fd > 2)) && eval "exec $fd>&-" 2>/dev/null
  done
  "$@"
)

# The root gets its name last, so an interrupted set-up is never taken for a finished one.
make_root() {
  ensure_bootstrap_tools
  local command
  command=$(bootstrap_command) || exit 1
  say "making a Debian 14 root in $root (once; a few minutes and 4 GB)"
  rm -rf "$root.partial"
  mkdir "$root.partial"
  # Read to the end: tar would stop at the archive's end marker, and mmdebstrap, whose padding after it then meets a
  # closed pipe, fails and hangs up its whole process group.
  bootstrap_stream "$command" </dev/null | tar -x --ignore-zeros -C "$root.partial" --no-same-owner --exclude=./dev ||
    die "the Debian 14 root could not be made; the lines above say why"
  # Places for the host's own files.
  local file
  for file in resolv.conf hosts machine-id npmrc; do
    rm -f "$root.partial/etc/$file"
    touch "$root.partial/etc/$file"
  done
  ln -sfn /.host/localtime "$root.partial/etc/localtime"
  mv "$root.partial" "$root"
  remove_old_roots "$cache"
}

# Keeps the root in use and the newest one before it, and removes the rest.
remove_old_roots() {
  local folder=$1 current=${2:-$root} old
  local older=()
  mapfile -t older < <(find "$folder" -mindepth 1 -maxdepth 1 -type d -name 'root-*' ! -name '*.partial' \
    ! -path "$current" -printf '%T@ %p\n' | sort -rn | cut -d' ' -f2- | tail -n +2)
  for old in "${older[@]}"; do
    say "removing the older root $old"
    rm -rf "$old"
  done
}

prepare_environment() {
  if host_is_debian_14; then
    install_on_host "${packages[@]}"
  elif [[ ! -d $root ]]; then
    mkdir -p "$cache"
    (flock 9; [[ -d $root ]] || make_root) 9>"$cache/setup.lock"
  elif ! command -v bwrap >/dev/null; then
    [[ $(host_family) == debian ]] || die "Quelvo needs bwrap. Install it with: $(install_command bubblewrap)"
    install_on_host bubblewrap
  fi
}

# enter_environment MODE COMMAND…: replaces this shell with the command. MODE is as for enter-root.
enter_environment() {
  local mode=$1
  shift
  prepare_environment
  export QUELVO_IN_ENVIRONMENT=1
  if host_is_debian_14; then PATH=/usr/bin:$PATH exec "$@"; fi
  export QUELVO_ROOT=$root
  exec "$checkout/tools/enter-root" "$root" "$mode" "$@"
}

# write_launcher FILE ENTER_ROOT ROOT PROGRAM [DICTATION_PROGRAM]: a script that starts the program from anywhere on
# this machine. With DICTATION_PROGRAM, it hands `--dictation` to that: a compositor's key binding runs it on every
# press and release, and that program needs neither the root nor the application, each of which would take most of
# the key's latency. The script is plain sh, which starts faster than bash.
write_launcher() {
  local file=$1 enter_root=$2 root=$3 program=$4 dictation=${5:-}
  {
    cat <<SCRIPT
#!/bin/sh
# Launch at login must start this script, and not the program behind it.
export QUELVO_LAUNCHER=$(sh_quoted "$file")
SCRIPT
    [[ ! $dictation ]] || cat <<SCRIPT
for argument; do [ "\$argument" != --dictation ] || exec $(sh_quoted "$dictation") "\$@"; done
# Whisper's threads wait for each other only briefly; set here, the program need not start itself again to set it.
[ -n "\${GOMP_SPINCOUNT-}\${OMP_WAIT_POLICY-}" ] || export GOMP_SPINCOUNT=10000 QUELVO_BRIEF_OPENMP_SPIN=1
SCRIPT
    cat <<SCRIPT
# Builtins alone: a key binding waits for every process started here.
if [ -r /etc/os-release ]; then
  while IFS= read -r line || [ "\$line" ]; do [ "\$line" != VERSION_CODENAME=forky ] || exec $(sh_quoted "$program") "\$@"; done </etc/os-release
fi
exec $(sh_quoted "$enter_root") $(sh_quoted "$root") app $(sh_quoted "$program") "\$@"
SCRIPT
  } >"$file.partial"
  chmod +x "$file.partial"
  mv "$file.partial" "$file"
}

# A word for sh, whatever it holds.
sh_quoted() { printf "'%s'" "${1//\'/\'\\\'\'}"; }
