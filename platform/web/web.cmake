# The show in a web page: the same program over the browser host (platform/web), built with
# emcmake. The libraries come from scripts/setup-web.sh (KW3_WEB_LIBS); the archives are the
# ones the desktop build packed (KW3_ARCHIVES, a folder holding kw3.pak and kw3.paq).
#
# The result is a static folder, ${CMAKE_BINARY_DIR}/site: index.html and the notices page,
# the page's script and style, kw3report.js and kw3report.wasm, and the two archives, under
# names that hold their content's hash (platform/web/finish-site.mjs), with compressed copies.

set(KW3_WEB_LIBS "" CACHE PATH "Libraries built for the browser by scripts/setup-web.sh")
set(KW3_ARCHIVES "" CACHE PATH "Folder holding kw3.pak and kw3.paq")
set(KW3_ICONS "${KW3_ARCHIVES}/icons" CACHE PATH "The icon theme folder the generator painted")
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
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/stage)

# The site: the program, the page and the show's archives under hashed names, index.html
# with their manifest, the notices page, the icons and compressed copies.
find_program(KW3_NODE node REQUIRED)
set(KW3_PAGE ${CMAKE_SOURCE_DIR}/platform/web/site)
add_custom_command(OUTPUT ${KW3_SITE}/index.html
    COMMAND ${KW3_NODE} ${CMAKE_SOURCE_DIR}/platform/web/finish-site.mjs ${CMAKE_BINARY_DIR}/stage
            ${KW3_PAGE} ${KW3_ARCHIVES} ${KW3_ICONS} ${KW3_WEB_LIBS} ${CMAKE_SOURCE_DIR} ${KW3_SITE}
    DEPENDS kw3report ${CMAKE_SOURCE_DIR}/platform/web/finish-site.mjs ${KW3_PAGE}/index.html
            ${KW3_PAGE}/notices.html ${KW3_PAGE}/kw3page.js ${KW3_PAGE}/kw3page.css
            ${KW3_ARCHIVES}/kw3.pak ${KW3_ARCHIVES}/kw3.paq
    COMMENT "Finishing the site"
    VERBATIM)
add_custom_target(site ALL DEPENDS ${KW3_SITE}/index.html)
