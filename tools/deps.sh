# Sourced by ./run and ./test: installs the Debian packages the project needs
# that are not installed yet (with sudo when not root), and nothing else.
vmx_packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libasound2-dev libjack-jackd2-dev jackd2
  fonts-ipafont qt6-translations-l10n clang libclang-rt-14-dev
  desktop-file-utils procps
  libxcb1-dev xvfb openbox x11-utils xdotool
  dpkg-dev lintian appstream man-db binutils
  pipewire pipewire-bin pipewire-jack wireplumber
)

vmx_install_deps() {
  local missing=() p
  for p in "${vmx_packages[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "velmorax: installing ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo -n)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -q >/dev/null || return 1
  "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
}

vmx_jobs() { nproc 2>/dev/null || echo 2; }

# vmx_configure DIR [cmake args...]: configure once, with Ninja when it is there.
vmx_configure() {
  local dir=$1; shift
  local gen=()
  command -v ninja >/dev/null && gen=(-G Ninja)
  [ -f "$dir/CMakeCache.txt" ] || cmake -S . -B "$dir" "${gen[@]}" "$@" >/dev/null
  cmake -S . -B "$dir" "$@" >/dev/null
}
