#!/usr/bin/env bash
# The program's folders talk to the PC only through platform/machine.h: no SDL, libxmp,
# POSIX or host clock there, so the same code runs on both hosts.
set -u
root=${1:-.}
cd "$root" || exit 2
pattern='#[[:space:]]*include[[:space:]]*<(SDL|xmp\.h|unistd\.h|fcntl\.h|sys/|pthread\.h|dirent\.h|signal\.h|chrono|thread|ctime|time\.h)'
hits=$(grep -rnE "$pattern" app io gfx input report music 2>/dev/null)
calls=$(grep -rnE '\b(fopen|printf|puts|fwrite|getenv|std::chrono|SDL_[A-Za-z]+|xmp_[a-z_]+)\s*\(' \
        app io gfx input report music 2>/dev/null | grep -v '^\S*:\s*//')
if [ -n "$hits$calls" ]; then
    echo "host calls outside platform/:"
    printf '%s\n' "$hits" "$calls" | sed '/^$/d'
    exit 1
fi
echo "layering: clean"
