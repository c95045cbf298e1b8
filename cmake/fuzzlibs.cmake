# The fuzz build's codecs: static libraries built by scripts/setup-fuzz.sh with the
# harnesses' own sanitizers and coverage, in place of the system's shared ones. They take
# the targets' names the rest of the build links by.
set(_libs ${KW3_FUZZ_LIBS}/lib)
foreach(file libjpeg.a libxmp.a libpng16.a libz.a include/jpeglib.h include/xmp.h)
    if(file MATCHES "^include/")
        set(_path ${KW3_FUZZ_LIBS}/${file})
    else()
        set(_path ${_libs}/${file})
    endif()
    if(NOT EXISTS ${_path})
        message(FATAL_ERROR "KW3_FUZZ_LIBS=${KW3_FUZZ_LIBS} has no ${file}; "
                            "scripts/setup-fuzz.sh builds the folder")
    endif()
endforeach()

function(_kw3_fuzz_lib target file)
    add_library(${target} STATIC IMPORTED)
    set_target_properties(${target} PROPERTIES
        IMPORTED_LOCATION ${_libs}/${file}
        INTERFACE_INCLUDE_DIRECTORIES ${KW3_FUZZ_LIBS}/include
        INTERFACE_LINK_LIBRARIES "${ARGN}")
endfunction()
_kw3_fuzz_lib(ZLIB::ZLIB libz.a)
_kw3_fuzz_lib(PNG::PNG libpng16.a ZLIB::ZLIB m)
_kw3_fuzz_lib(JPEG::JPEG libjpeg.a)
_kw3_fuzz_lib(PkgConfig::XMP libxmp.a m)
# The program's own check of the JPEG interface reads this header.
set(JPEG_INCLUDE_DIRS ${KW3_FUZZ_LIBS}/include)
