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

host_mirror() {
  apt-get indextargets --format '$(REPO_URI)' 'Origin: Debian' 'Label: Debian' | sed -n 1p
}

# Writes a Debian 14 system to standard output as a tar stream.
bootstrap_stream() {
  local mirror option options=(--variant=apt --include="${packages[*]}")
  mirror=$(host_mirror)
  if [[ -z $mirror ]]; then
    as_root apt-get update -qq >&2 || true
    mirror=$(host_mirror)
  fi
  [[ $mirror ]] || die "apt's sources name no Debian mirror"
  while read -r option; do options+=(--aptopt="$option"); done < <(
    apt-config dump | grep -iE '^Acquire::(Check-|https?::|Retries)')
  if ((EUID != 0)) && grep -qs "^$(id -un):" /etc/subuid; then
    mmdebstrap --mode=unshare "${options[@]}" forky - "$mirror"
  else
    as_root mmdebstrap --mode=root "${options[@]}" forky - "$mirror"
  fi
}

# The root gets its name last, so an interrupted set-up is never taken for a finished one.
make_root() {
  install_on_host mmdebstrap bubblewrap uidmap debian-archive-keyring
  say "making a Debian 14 root in $root (once; a few minutes and 3 GB)"
  rm -rf "$root.partial"
  mkdir "$root.partial"
  bootstrap_stream </dev/null | tar -x -C "$root.partial" --no-same-owner --exclude=./dev
  # Places for the host's own files.
  local file
  for file in resolv.conf hosts machine-id npmrc; do
    rm -f "$root.partial/etc/$file"
    touch "$root.partial/etc/$file"
  done
  ln -sfn /.host/localtime "$root.partial/etc/localtime"
  mv "$root.partial" "$root"
}

prepare_environment() {
  if host_is_debian_14; then
    install_on_host "${packages[@]}"
  elif [[ ! -d $root ]]; then
    mkdir -p "$cache"
    (flock 9; [[ -d $root ]] || make_root) 9>"$cache/setup.lock"
  elif ! command -v bwrap >/dev/null; then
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

# write_launcher FILE ENTER_ROOT ROOT PROGRAM: a script that starts the program from anywhere on this machine.
write_launcher() {
  local file=$1 enter_root=$2 root=$3 program=$4
  cat >"$file.partial" <<SCRIPT
#!/usr/bin/env bash
# Launch at login must start this script, and not the program behind it.
export QUELVO_LAUNCHER=${file@Q}
if grep -qsx 'VERSION_CODENAME=forky' /etc/os-release; then exec ${program@Q} "\$@"; fi
exec ${enter_root@Q} ${root@Q} app ${program@Q} "\$@"
SCRIPT
  chmod +x "$file.partial"
  mv "$file.partial" "$file"
}
