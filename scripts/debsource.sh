# Shared by the set-up scripts: setup.sh installs packages with it, and those that build
# libraries from Debian's source packages (setup-web.sh for the browser, setup-fuzz.sh for
# the fuzzers) fetch their sources. Sourced, not run.
#
#   debsource_install PKG...      apt-installs the packages that are missing
#   debsource_version SRCPKG      the candidate version of a source package (adds the
#                                 deb-src entries and updates the lists when needed)
#   debsource_fetch DIR SRCPKG... unpacks the source packages into DIR
#   debsource_dir DIR SRCPKG      the folder a package was unpacked into
#
# The caller sets `say` (a function printing to stderr) before sourcing, or gets a plain one.

debsource_sudo=""
if [ "$(id -u)" -ne 0 ]; then debsource_sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
debsource_updated=0
command -v say >/dev/null 2>&1 || say() { echo "$*" >&2; }

debsource_install() {
    local missing=() p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    say "installing ${missing[*]}"
    $debsource_sudo apt-get update -qq
    debsource_updated=1
    $debsource_sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Source entries for the same suites as the binary ones: a fresh machine has none.
debsource_enable() {
    local srclist=/etc/apt/sources.list.d/kw3report-src.sources
    grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ /etc/apt/sources.list 2>/dev/null &&
        return 0
    say "adding deb-src entries for the installed suites"
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        # The main suites only: the security archive's sources are not served here.
        awk -v RS= -v ORS='\n\n' '!/security/ { sub(/Types: deb\n/, "Types: deb-src\n"); print }' \
            /etc/apt/sources.list.d/debian.sources | $debsource_sudo tee "$srclist" >/dev/null
    else
        grep -h '^deb ' /etc/apt/sources.list | grep -v security | sed 's/^deb /deb-src /' |
            $debsource_sudo tee /etc/apt/sources.list.d/kw3report-src.list >/dev/null
    fi
    debsource_updated=0
}

debsource_version() {
    local v
    debsource_enable
    v="$({ apt-cache showsrc "$1" 2>/dev/null || true; } | awk '/^Version:/ { print $2; exit }')"
    if [ -z "$v" ] && [ $debsource_updated -eq 0 ]; then
        $debsource_sudo apt-get update -qq
        debsource_updated=1
        v="$({ apt-cache showsrc "$1" 2>/dev/null || true; } | awk '/^Version:/ { print $2; exit }')"
    fi
    [ -n "$v" ] || { say "no source package $1 found"; return 1; }
    echo "$v"
}

debsource_fetch() {
    local dir=$1
    shift
    (
        cd "$dir"
        # dpkg-source wants a user name to unpack as root into a scratch folder.
        apt-get source -qq --only-source "$@" >/dev/null 2>&1 ||
            apt-get source --only-source "$@"
    )
}

debsource_dir() {
    find "$1" -maxdepth 1 -type d -name "$2-*" | head -1
}
