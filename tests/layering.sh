#!/usr/bin/env bash
# The program's folders (app base io gfx input report music) reach the PC only through platform/'s
# own headers, so the same code runs on both hosts: no SDL, libxmp, POSIX, C++ streams,
# signals or host clock there, and no console output or process exit but through the PC.
# platform/ in turn never reaches up into the program: the sound kit's loaders read through
# a reader interface of the kit's own.
#
# Judged on what the compiler and the objects say, not on how a source spells things: every
# header each object was built from (ninja's record of the compiler's dependency output),
# every symbol its object leaves undefined, and, for the C library headers that the standard
# library pulls in anyway, the program's own include lines.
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
core=CMakeFiles/kw3core.dir
programObjects=()
for folder in "${program[@]}"; do
    [ -d "$src/$folder" ] || complain "the folder $folder/ is missing"
    objects=()
    while IFS= read -r o; do objects+=("$o"); done < <(cd "$bin" && find "$core/$folder" -name '*.o' 2>/dev/null | sort)
    [ ${#objects[@]} -gt 0 ] || complain "no objects of $folder/ under $bin/$core"
    programObjects+=("${objects[@]}")
done
platformObjects=()
while IFS= read -r o; do platformObjects+=("$o"); done < <(cd "$bin" && find "$core/platform" CMakeFiles/kw3host_sdl.dir CMakeFiles/kw3host_sim.dir -name '*.o' 2>/dev/null | sort)
[ ${#platformObjects[@]} -gt 0 ] || complain "no objects of platform/ under $bin"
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

hostHeaders='(/SDL2?/|/SDL[^/]*\.h$|/xmp\.h$|/c\+\+/[0-9]+/(iostream|fstream|sstream|istream|ostream|csignal|thread|chrono|ctime|mutex|shared_mutex|future|filesystem|condition_variable|stop_token|syncstream|spanstream)$|^/usr/include/(signal|dirent|fcntl|poll|termios)\.h$|/include/sys/(stat|wait|mman|socket|ioctl)\.h$|^'"$src"'/platform/(sim|sdl)/)'
while IFS=$'\t' read -r object header; do
    complain "$object reads $header"
done < <(headers "${programObjects[@]}" | awk -F'\t' -v bad="$hostHeaders" '$2 ~ bad')

upward='^'"$src"'/(app|base|io|gfx|input|report|music)/'
while IFS=$'\t' read -r object header; do
    complain "$object reaches up into $header"
done < <(headers "${platformObjects[@]}" | awk -F'\t' -v up="$upward" '$2 ~ up')

# The standard library itself includes unistd.h, time.h and pthread.h, so for these only the
# program's own include lines can tell.
pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](unistd\.h|time\.h|pthread\.h|sys/[a-z]+\.h|signal\.h|ctime|chrono|thread|SDL[^>"]*|xmp\.h|platform/(sim|sdl)/[^>"]*)[>"]'
while IFS= read -r hit; do
    complain "host header: $hit"
done < <(cd "$src" && grep -rnE "$pattern" "${program[@]}" --include='*.cpp' --include='*.h')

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
