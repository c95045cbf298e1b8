#!/usr/bin/env bash
# Prints the folder graph of the program, the machine, the hosts and the tools, read from
# their #include lines: one line per folder with the folders it includes from. Fails when
# the graph has a cycle. The sound kit (platform/ims) is part of the machine; each host
# (platform/sdl, sim, web) and each tool is a folder of its own.
#
# usage: folder-graph.sh [SOURCE_DIR]
set -u
src=$(cd "${1:-$(dirname "$0")/..}" && pwd) || exit 2
cd "$src" || exit 2
folders=(app base io gfx input report music platform tools)
for tool in awk tsort; do
    command -v "$tool" >/dev/null || { echo "folder-graph: $tool is needed"; exit 1; }
done
for f in "${folders[@]}"; do
    [ -d "$f" ] || { echo "folder-graph: the folder $f/ is missing"; exit 1; }
done

# A file's room: its top folder, but a host or a tool by its own folder.
room() {
    case "$1" in
        platform/sdl/* | platform/sim/* | platform/web/*) echo "${1%/*}" | cut -d/ -f1-2 ;;
        tools/*/*) echo "$1" | cut -d/ -f1-2 ;;
        *) echo "${1%%/*}" ;;
    esac
}

# "from to" for every quoted include that names a file of the tree: from the source root,
# from tools/ (the tools' include path) or beside the including file.
edges=$(
    grep -rnE --include='*.cpp' --include='*.h' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${folders[@]}" |
    while IFS= read -r line; do
        file=${line%%:*}
        included=$(echo "$line" | sed -E 's/^[^"]*"([^"]+)".*/\1/')
        if [ -f "$included" ]; then
            target=$included
        elif [ -f "tools/$included" ]; then
            target=tools/$included
        else
            continue  # beside the file, or not ours
        fi
        from=$(room "$file")
        to=$(room "$target")
        [ "$from" != "$to" ] && echo "$from $to"
    done | sort -u
)

echo "$edges" | awk 'NF == 2 {
        if ($1 != last) { if (last != "") print line; line = $1 " ->"; last = $1 }
        line = line " " $2
    }
    END { if (last != "") print line }'

if ! loop=$(echo "$edges" | tsort 2>&1 >/dev/null); then
    echo "folder-graph: the graph has a cycle:"
    echo "$loop" | grep -v 'input contains a loop' | sed 's/^tsort: /  /'
    exit 1
fi
echo "folder-graph: no cycle ($(echo "$edges" | grep -c .) edges)"
