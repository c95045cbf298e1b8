# The program's law holds: compiled with the flags the build gives report/show.cpp (read
# from compile_commands.json), a file of report/ that includes a host library, a POSIX or
# host-clock header, or calls the console, a file, the environment, the process or the
# host's clock fails to compile, with the law's own message; a file that keeps to the law
# compiles. Each case is compiled on its own, syntax only.
#
# usage: cmake -DBINARY_DIR=build -P program_law.cmake
cmake_minimum_required(VERSION 3.25)
get_filename_component(BINARY_DIR "${BINARY_DIR}" ABSOLUTE)
if(NOT BINARY_DIR OR NOT EXISTS "${BINARY_DIR}/compile_commands.json")
    message(FATAL_ERROR "program_law: BINARY_DIR must name a build tree with compile_commands.json")
endif()

file(READ "${BINARY_DIR}/compile_commands.json" database)
string(JSON entries LENGTH "${database}")
math(EXPR last "${entries} - 1")
set(command "")
foreach(i RANGE ${last})
    string(JSON file GET "${database}" ${i} file)
    if(file MATCHES "/report/show\\.cpp$")
        string(JSON command GET "${database}" ${i} command)
        string(JSON directory GET "${database}" ${i} directory)
        break()
    endif()
endforeach()
if(command STREQUAL "")
    message(FATAL_ERROR "program_law: report/show.cpp is not in ${BINARY_DIR}/compile_commands.json")
endif()
if(NOT command MATCHES "forbidden\\.h")
    message(FATAL_ERROR "program_law: report/show.cpp is built without cmake/law/forbidden.h:\n${command}")
endif()

# The compiler and its flags, without the output, the source and the dependency file.
separate_arguments(words UNIX_COMMAND "${command}")
set(flags)
set(skip FALSE)
foreach(word ${words})
    if(skip)
        set(skip FALSE)
    elseif(word MATCHES "^-(o|c|MT|MF|MQ)$")
        set(skip TRUE)
    elseif(NOT word MATCHES "^-(MD|MMD)$")
        list(APPEND flags "${word}")
    endif()
endforeach()

set(work "${BINARY_DIR}/program-law/report")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}")
set(names)
set(expectations)

# Writes code as a file of report/; expected is the message it must be refused with, or
# "" where it must compile.
function(probe name expected code)
    list(LENGTH names index)
    file(WRITE "${work}/probe${index}.cpp" "${code}\n")
    list(APPEND names "${name}")
    # Prefixed, since CMake drops an empty first element from a list.
    list(APPEND expectations "=${expected}")
    set(names "${names}" PARENT_SCOPE)
    set(expectations "${expectations}" PARENT_SCOPE)
endfunction()

probe("a file that keeps to the law" ""
      "#include <cstdio>\n#include \"platform/machine.h\"\n#include \"report/show.h\"\nint Probe(char* b) { return std::snprintf(b, 4, \"%d\", 1); }")
foreach(header SDL2/SDL.h SDL.h xmp.h png.h chrono thread unistd.h iostream)
    probe("#include <${header}>" "<${header}> is not for the program" "#include <${header}>")
endforeach()
probe("printf" "writes to the console only through the machine" "void Probe() { printf(\"x\"); }")
probe("std::printf" "writes to the console only through the machine" "void Probe() { std::printf(\"x\"); }")
probe("fopen" "opens files only through the emulated DOS" "void Probe() { fopen(\"x\", \"r\"); }")
probe("exit" "ends only through the machine" "void Probe() { exit(1); }")
probe("getenv" "not the environment" "const char* Probe() { return getenv(\"HOME\"); }")
probe("time" "reads time only from the PC's clocks" "long Probe() { return time(nullptr); }")

# All at once (execute_process runs its commands side by side), each keeping its own
# diagnostics.
list(LENGTH names count)
math(EXPR last "${count} - 1")
set(commands)
foreach(i RANGE ${last})
    list(APPEND commands COMMAND sh -c "exec \"$@\" 2>\"$0\"" "${work}/probe${i}.log"
         ${flags} -fsyntax-only "${work}/probe${i}.cpp")
endforeach()
execute_process(${commands} WORKING_DIRECTORY "${directory}" RESULTS_VARIABLE results
                OUTPUT_QUIET)

set(failures 0)
foreach(i RANGE ${last})
    list(GET names ${i} name)
    list(GET expectations ${i} expected)
    string(SUBSTRING "${expected}" 1 -1 expected)
    list(GET results ${i} rc)
    file(READ "${work}/probe${i}.log" out)
    set(verdict "")
    if(expected STREQUAL "")
        if(NOT rc EQUAL 0)
            set(verdict "should compile, but:\n${out}")
        endif()
    elseif(rc EQUAL 0)
        set(verdict "compiled; the law should refuse it")
    else()
        string(FIND "${out}" "${expected}" at)
        if(at LESS 0)
            set(verdict "was refused, but not by the law:\n${out}")
        endif()
    endif()
    if(verdict STREQUAL "")
        message("program_law: ok: ${name}")
    else()
        message("program_law: FAILED: ${name} ${verdict}")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()

if(failures GREATER 0)
    message(FATAL_ERROR "program_law: ${failures} case(s) failed")
endif()
