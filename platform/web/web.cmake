# The show in a web page: the same program over the browser host (platform/web), built with
# emcmake. The libraries come from scripts/setup-web.sh (KW3_WEB_LIBS); the archives are the
# ones the desktop build packed (KW3_ARCHIVES, a folder holding kw3.pak and kw3.paq).
#
# The result is a static folder, ${CMAKE_BINARY_DIR}/site: index.html, its script and
# style, kw3report.js and kw3report.wasm, and the two archives.

set(KW3_WEB_LIBS "" CACHE PATH "Libraries built for the browser by scripts/setup-web.sh")
set(KW3_ARCHIVES "" CACHE PATH "Folder holding kw3.pak and kw3.paq")
if(NOT EXISTS ${KW3_WEB_LIBS}/lib/libxmp.a)
    message(FATAL_ERROR "KW3_WEB_LIBS must name the folder printed by scripts/setup-web.sh")
endif()

set(KW3_SITE ${CMAKE_BINARY_DIR}/site)
if(NOT CMAKE_BUILD_TYPE OR CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo")
    set(CMAKE_BUILD_TYPE Release)
endif()

# The program and the machine are the top-level lists that the desktop build makes its
# libraries of; here they form one program with the browser host.
set(KW3_WEB_SOURCES
    platform/web/audio_web.cpp
    platform/web/host_web.cpp
    platform/web/video_web.cpp)

add_executable(kw3report app/main.cpp ${KW3_BASE_SOURCES} ${KW3_IO_SOURCES}
               ${KW3_PROGRAM_SOURCES} ${KW3_MACHINE_SOURCES} ${KW3_WEB_SOURCES})
target_include_directories(kw3report PRIVATE ${CMAKE_SOURCE_DIR})
target_include_directories(kw3report SYSTEM PRIVATE ${KW3_WEB_LIBS}/include)
target_compile_options(kw3report PRIVATE ${KW3_WARNINGS} -O2
                       -include ${CMAKE_SOURCE_DIR}/platform/web/compat.h)
target_link_libraries(kw3report PRIVATE
    ${KW3_WEB_LIBS}/lib/libxmp.a ${KW3_WEB_LIBS}/lib/libjpeg.a
    ${KW3_WEB_LIBS}/lib/libpng.a ${KW3_WEB_LIBS}/lib/libz.a)
# Asyncify lets the program keep its own loops: at a service point the stack is put aside
# and the browser runs (paints, delivers input, feeds the audio) until the host resumes it.
# Everything else is the page's: it fetches the archives into the file system before main.
target_link_options(kw3report PRIVATE
    -O2
    -sENVIRONMENT=web
    -sASYNCIFY
    -sASYNCIFY_STACK_SIZE=262144
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=67108864
    -sEXIT_RUNTIME=1
    -sFORCE_FILESYSTEM=1
    "-sEXPORTED_RUNTIME_METHODS=['FS','addRunDependency','removeRunDependency']")
set_target_properties(kw3report PROPERTIES
    SUFFIX ".js"
    RUNTIME_OUTPUT_DIRECTORY ${KW3_SITE})

# The page itself and the show's archives, copied beside the program.
set(KW3_PAGE ${CMAKE_SOURCE_DIR}/platform/web/site)
set(KW3_SITE_FILES)
foreach(source ${KW3_PAGE}/index.html ${KW3_PAGE}/kw3page.js ${KW3_PAGE}/kw3page.css
               ${KW3_ARCHIVES}/kw3.pak ${KW3_ARCHIVES}/kw3.paq)
    get_filename_component(f ${source} NAME)
    add_custom_command(OUTPUT ${KW3_SITE}/${f}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${KW3_SITE}/${f}
        DEPENDS ${source}
        VERBATIM)
    list(APPEND KW3_SITE_FILES ${KW3_SITE}/${f})
endforeach()
add_custom_target(site ALL DEPENDS ${KW3_SITE_FILES})
