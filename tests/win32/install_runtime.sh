#!/usr/bin/env bash
# Installs what running the 32-bit Windows programs on this machine takes. Its
# kernel runs no 32-bit x86 code, so they run under Debian's 32-bit Wine on an
# emulated 32-bit CPU:
# - wine64 and wine32:i386 from Debian's archive (the i386 architecture is
#   added to dpkg for that);
# - qemu-i386 from Debian 13's qemu-user package (Debian 12's qemu takes over
#   a minute a run), fetched with a private apt configuration so that nothing
#   of Debian 13 is installed: only the static ./usr/bin/qemu-i386 is unpacked,
#   into CACHE. A second run finds it there and fetches nothing.
# The binfmt_misc registration that hands 32-bit programs to that qemu-i386 is
# made by the test run itself (tests/win32/wine32.py), and removed after it.
#
# usage: install_runtime.sh CACHE
source "$(dirname "$0")/../../scripts/lib.sh"

cache="$(mkdir -p "$1" && cd "$1" && pwd)"
sudo=""
if [ "$(id -u)" != 0 ]; then sudo=sudo; fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "Adding the i386 architecture to dpkg"
  $sudo dpkg --add-architecture i386
  $sudo apt-get -o DPkg::Lock::Timeout=900 update -qq
fi
# While they install, nothing here runs 32-bit programs yet: the postinst of
# libglib2.0-0:i386 then says "Exec format error" for its cache tools, and
# carries on. Wine's console programs need no such cache.
NO_RECOMMENDS=1 ensure_packages wine64 wine32:i386

qemu="$cache/qemu-i386"
if [ -x "$qemu" ] && "$qemu" --version | grep -q "version 10\."; then
  exit 0
fi

# The URIs of the entries of type deb for the suite $1 in this machine's apt
# sources, one-line and deb822.
apt_source_uris() {
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    if [ -f "$file" ]; then sed 's/#.*//' "$file"; fi
  done | awk -v suite="$1" '
    $1 == "deb" {
      sub(/^deb[ \t]+(\[[^]]*\][ \t]*)?/, "")
      if ($2 == suite) print $1
    }'
  for file in /etc/apt/sources.list.d/*.sources; do
    if [ -f "$file" ]; then sed '/^[[:space:]]*#/d' "$file"; echo; fi
  done | awk -v suite="$1" '
    BEGIN { RS = ""; FS = "\n" }
    {
      types = uris = suites = ""; enabled = "yes"
      for (i = 1; i <= NF; i++) {
        line = $i; gsub(/\t/, " ", line)
        key = tolower(line); sub(/:.*/, "", key)
        value = line; sub(/^[^:]*:[ ]*/, "", value)
        if (key == "types") types = value
        else if (key == "uris") uris = value
        else if (key == "suites") suites = value
        else if (key == "enabled") enabled = tolower(value)
      }
      if (enabled != "no" && index(" " types " ", " deb ") && index(" " suites " ", " " suite " ")) {
        split(uris, uri, / +/); print uri[1]
      }
    }'
}

# The Debian archive this machine installs its own release from; it holds
# Debian 13 too.
release="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
archive=""
if [ -n "$release" ]; then archive="$(apt_source_uris "$release" | head -n 1)" || true; fi
if [ -z "$release" ] || [ -z "$archive" ]; then
  echo "install_runtime.sh: found no Debian archive in this machine's apt sources (an entry" \
       "of type deb for the suite ${release:-of this release} in /etc/apt/sources.list or" \
       "/etc/apt/sources.list.d/); qemu-i386 is taken from that archive's Debian 13" >&2
  exit 1
fi

apt_dir="$cache/apt"
rm -rf "$apt_dir"
mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/fetch"
cat >"$apt_dir/sources/trixie.sources" <<EOF
Types: deb
URIs: $archive
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
private=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/sources"
         -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
         -o Dir::Etc::Preferences=/dev/null -o "Dir::Etc::PreferencesParts=$apt_dir/sources"
         -o APT::Architectures::=amd64 -o APT::Get::List-Cleanup=false -o APT::Sandbox::User=root)
echo "Fetching qemu-i386 from Debian 13's qemu-user ($archive)"
apt-get "${private[@]}" update -qq
(cd "$apt_dir/fetch" && apt-get "${private[@]}" download -qq qemu-user)
dpkg-deb --fsys-tarfile "$apt_dir"/fetch/qemu-user_*.deb |
  tar -x -O ./usr/bin/qemu-i386 >"$qemu.part"
chmod 755 "$qemu.part"
mv "$qemu.part" "$qemu"
rm -rf "$apt_dir"
"$qemu" --version | head -n 1
