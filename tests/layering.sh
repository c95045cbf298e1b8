#!/usr/bin/env bash
# The program's folders (app base io gfx input report music) reach the PC only through
# platform/'s own headers, so the same code runs on every host; platform/ in turn never
# reaches up into the program (the sound kit's loaders read through a reader interface of
# the kit's own).
#
# The compiler already refuses what the program's law forbids (cmake/law: host libraries,
# POSIX and host-clock headers, console, file, process and clock calls; its own test is
# tests/program_law.cmake). This checks what the compiler cannot see, on what the build
# recorded: the headers of our own hosts that a program object was built from, the program's
# headers that a platform object was built from (ninja's record of the compiler's
# dependency output), and every symbol the objects leave undefined, which catches a call
# declared by a header the standard library brings in anyway (unistd.h's write, say).
#
# usage: layering.sh SOURCE_DIR BINARY_DIR [NINJA]
set -u
src=$(cd "${1:?source folder}" && pwd) || exit 2
bin=$(cd "${2:?build folder}" && pwd) || exit 2
ninja=${3:-ninja}
program=(app base io gfx input report music)

for tool in "$ninja" nm c++filt; do
    command -v "$tool" >/dev/null || { echo "layering: $tool is needed"; exit 1; }
done

failed=0
complain() {
    echo "layering: $*"
    failed=1
}

# --- the objects -------------------------------------------------------------------------
# The program's build targets and the machine's, as the top-level CMakeLists.txt names them.
programTargets=(kw3base kw3io kw3program kw3report kw3sim)
platformTargets=(kw3machine kw3host_sdl kw3host_sim)
targetDirs() { for t in "$@"; do [ -d "$bin/CMakeFiles/$t.dir" ] && echo "CMakeFiles/$t.dir"; done; }
programDirs=($(targetDirs "${programTargets[@]}"))
platformDirs=($(targetDirs "${platformTargets[@]}"))
programObjects=()
for folder in "${program[@]}"; do
    [ -d "$src/$folder" ] || complain "the folder $folder/ is missing"
    objects=()
    for d in "${programDirs[@]}"; do
        while IFS= read -r o; do objects+=("$o"); done < <(cd "$bin" && find "$d/$folder" -name '*.o' 2>/dev/null | sort)
    done
    [ ${#objects[@]} -gt 0 ] || complain "no objects of $folder/ under $bin (targets ${programTargets[*]})"
    programObjects+=("${objects[@]}")
done
platformObjects=()
while IFS= read -r o; do platformObjects+=("$o"); done < <(cd "$bin" && find "${platformDirs[@]}" -name '*.o' 2>/dev/null | sort)
[ ${#platformObjects[@]} -gt 0 ] || complain "no objects of platform/ under $bin (targets ${platformTargets[*]})"
if [ $failed -ne 0 ]; then exit 1; fi

# --- headers, as the compiler read them --------------------------------------------------
# Lines "object<TAB>header" for the given objects.
headers() {
    (cd "$bin" && "$ninja" -t deps "$@") | awk '
        /^[^ \t]/ { object = $1; sub(/:$/, "", object); next }
        NF { print object "\t" $1 }'
}
if ! (cd "$bin" && "$ninja" -t deps "${programObjects[0]}" | grep -q VALID); then
    complain "no dependency record for ${programObjects[0]} (a Ninja build is needed)"
    exit 1
fi

# Our own hosts' headers: a program that included one would build for that host alone.
hostHeaders='^'"$src"'/platform/(sim|sdl|web)/'
while IFS=$'\t' read -r object header; do
    complain "$object reads $header"
done < <(headers "${programObjects[@]}" | awk -F'\t' -v bad="$hostHeaders" '$2 ~ bad')

upward='^'"$src"'/(app|base|io|gfx|input|report|music)/'
while IFS=$'\t' read -r object header; do
    complain "$object reaches up into $header"
done < <(headers "${platformObjects[@]}" | awk -F'\t' -v up="$upward" '$2 ~ up')

# --- symbols, as the linker will see them ------------------------------------------------
# What the program's objects may leave to others: the PC and the sound kit (platform/), the
# JPEG library, and the C and C++ run-time that touches neither host nor console.
allowed=(
    '^_ZN7machine' '^_ZN3ims' '^_ZNK?3ims' '^jpeg_'
    '^_Z(nw|na|dl|da)[mjPvSt]' '^__cxa_' '^__gxx_personality_v0$' '^_Unwind_Resume$'
    '^_ZTVN10__cxxabiv1' '^_ZTI[a-z]$' '^_ZTI(Pv|PKv|PKc|Pc)$' '^_ZSt[0-9]+__throw_'
    '^_ZSt7nothrow$' '^_ZSt9terminatev$' '^_ZNK?St7__cxx1112basic_string' '^_ZSt[0-9]+_Rb_tree'
    '^_ZNSaI'
    '^_ZNSt8__detail' '^_ZNSt9bad_allocD' '^_ZTISt9bad_alloc$' '^_ZNKSt9bad_alloc'
    '^_GLOBAL_OFFSET_TABLE_$' '^__dso_handle$' '^__cpu_model$' '^__cpu_indicator_init$'
    '^__stack_chk_fail$' '^__tls_get_addr$'
    '^(mem(chr|cmp|cpy|move|set)|str(len|cmp|ncmp|chr|rchr|cpy|ncpy)|v?snprintf|to(upper|lower))$'
    '^(_setjmp|setjmp|longjmp|__longjmp_chk)$'
    '^(sin|cos|sqrt|floor|ceil|frexp|ldexp|pow|fabs|lround|round|fmod)f?$'
    '^__(mem(cpy|move|set)|v?snprintf)_chk$'
    '^__(asan|ubsan|sanitizer|sancov|lsan)_' '^__odr_asan'
)
defined=$(cd "$bin" && nm --defined-only "${programObjects[@]}" 2>/dev/null | awk 'NF >= 3 { print $3 }' | sort -u)
if ! echo "$defined" | grep -q '^_Z11ReportError'; then
    complain "nm finds no ReportError among the program's objects"
    exit 1
fi
allowedPattern=$(IFS='|'; echo "${allowed[*]}")
while IFS= read -r symbol; do
    complain "the program's objects call $symbol ($(echo "$symbol" | c++filt))"
done < <(cd "$bin" && nm -u "${programObjects[@]}" | awk 'NF >= 2 { print $2 }' | sort -u |
         comm -23 - <(echo "$defined") | grep -vE "$allowedPattern")

# And platform/ calls nothing of the program.
while IFS= read -r symbol; do
    complain "platform/ calls the program's $symbol ($(echo "$symbol" | c++filt))"
done < <(cd "$bin" && nm -u "${platformObjects[@]}" | awk 'NF >= 2 { print $2 }' | sort -u |
         comm -12 - <(echo "$defined"))

if [ $failed -ne 0 ]; then exit 1; fi
echo "layering: clean (${#programObjects[@]} program objects, ${#platformObjects[@]} platform objects)"
