# One man page: cmake -DAWK=... -DSCRIPT=md2man.awk -DIN=page.md -DOUT=page -DDATE=... -DVERSION=... -P man.cmake
get_filename_component(dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
execute_process(COMMAND ${AWK} -v date=${DATE} -v version=${VERSION} -f ${SCRIPT} ${IN}
                OUTPUT_FILE ${OUT}.tmp RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    file(REMOVE ${OUT}.tmp)
    message(FATAL_ERROR "md2man failed on ${IN}")
endif()
file(RENAME ${OUT}.tmp ${OUT})
