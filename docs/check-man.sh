#!/usr/bin/env bash
# Reads every man page as whatis and man do: lexgrog must find a NAME line of the form
# "name \- summary", man must format the page without a warning, the page must have the
# sections its kind of program needs, and a page that is a ".so" link must lead to one.
#   docs/check-man.sh DIR
# DIR is a man tree (man1/, man6/, as installed) or a folder of pages (build/man/).
set -euo pipefail
dir=${1:?usage: docs/check-man.sh DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-man: FAILED: $*" >&2; status=1; }
status=0

# A folder of pages becomes a man tree, so that ".so man6/..." resolves as it will when
# installed.
if ls -d "$dir"/man[0-9] >/dev/null 2>&1; then
    tree=$dir
else
    tree=$work/tree
    for page in "$dir"/*.[0-9].gz; do
        section=${page%.gz}
        section=${section##*.}
        mkdir -p "$tree/man$section"
        cp "$page" "$tree/man$section/"
    done
fi

# page | sections it must have
expected() {
    case "$1" in
        kw3report.6) echo "NAME|SYNOPSIS|DESCRIPTION|OPTIONS|ENVIRONMENT|FILES|EXIT STATUS|EXAMPLES|SEE ALSO" ;;
        kw3pack.1) echo "NAME|SYNOPSIS|DESCRIPTION|OPTIONS|FILES|EXIT STATUS|EXAMPLES|SEE ALSO" ;;
        *) echo "NAME|SYNOPSIS|DESCRIPTION" ;;
    esac
}

pages=$(cd "$tree" && ls man[0-9]/*.gz)
[ -n "$pages" ] || { echo "check-man: FAILED: no pages in $dir" >&2; exit 1; }
for page in $pages; do
    name=$(basename "$page" .gz)
    # lexgrog resolves a ".so" link from the root of the tree.
    if ! whatis=$(cd "$tree" && lexgrog "$page" 2>&1); then
        fail "lexgrog $page: $whatis"
        continue
    fi
    grep -q ': "[^"]* - [^"]*"$' <<<"$whatis" || fail "lexgrog $page: $whatis"
    # man with the tree as its only path: a link is followed as a user's man follows it.
    section=${name##*.}
    if ! out=$(MANPATH=$tree MANWIDTH=80 man --warnings -E UTF-8 "$section" "${name%.*}" 2>"$work/err"); then
        fail "man $name failed"
        continue
    fi
    [ -s "$work/err" ] && fail "man --warnings $name: $(cat "$work/err")"
    target=$name
    if zcat "$tree/$page" | head -n 1 | grep -q '^\.so '; then
        target=$(zcat "$tree/$page" | head -n 1 | sed 's|^\.so ||; s|.*/||')
        [ -e "$tree/man${target##*.}/$target.gz" ] || fail "$name links to $target, which is not there"
    fi
    IFS='|' read -ra sections <<<"$(expected "$target")"
    for s in "${sections[@]}"; do
        grep -qx "$s" <<<"$out" || fail "$name has no section $s"
    done
    echo "check-man: $name: $(sed 's/^[^:]*: //' <<<"$whatis" | tr '\n' ' ')"
done
exit $status
